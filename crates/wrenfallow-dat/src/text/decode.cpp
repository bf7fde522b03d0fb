#include "wrenfallow/dat/text/decode.hpp"

#include <algorithm>
#include <array>

#include "decoders.hpp"

namespace wrenfallow::dat {
namespace {

constexpr std::array<std::uint8_t, 3> kUtf8Mark = {0xEF, 0xBB, 0xBF};
constexpr std::array<std::uint8_t, 2> kUtf16LeMark = {0xFF, 0xFE};
constexpr std::array<std::uint8_t, 2> kUtf16BeMark = {0xFE, 0xFF};

template <std::size_t N>
bool starts_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& mark) {
  return bytes.size() >= N && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

void decode_text_into(std::span<const std::uint8_t> bytes, std::string& out) {
  using namespace text_detail;
  // Every mark starts with EF, FE or FF; anything else skips the tests.
  const bool may_have_mark = !bytes.empty() && bytes[0] >= 0xEF;
  if (!may_have_mark) return decode_windows_1252_into(bytes, out);
  // The marks are tested in this order; none is a prefix of another.
  if (starts_with(bytes, kUtf8Mark)) {
    out = decode_utf8(bytes.subspan(kUtf8Mark.size()));
  } else if (starts_with(bytes, kUtf16LeMark)) {
    out = decode_utf16(bytes.subspan(kUtf16LeMark.size()), Utf16ByteOrder::LittleEndian);
  } else if (starts_with(bytes, kUtf16BeMark)) {
    out = decode_utf16(bytes.subspan(kUtf16BeMark.size()), Utf16ByteOrder::BigEndian);
  } else {
    decode_windows_1252_into(bytes, out);
  }
}

std::string decode_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  decode_text_into(bytes, text);
  return text;
}

}  // namespace wrenfallow::dat
