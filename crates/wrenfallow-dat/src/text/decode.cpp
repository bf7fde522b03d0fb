#include "wrenfallow/dat/text/decode.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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

std::uint64_t load_u64(const std::uint8_t* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t load_u32(const std::uint8_t* p) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Almost every name in the archives is plain ASCII and short. Reading whole
// words, the last one overlapping the one before, keeps that common case to
// a few loads with no byte-by-byte tail.
bool is_ascii(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t seen = 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) seen |= load_u64(p + i);
    seen |= load_u64(p + n - 8);
  } else if (n >= 4) {
    seen = load_u32(p) | load_u32(p + n - 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) seen |= p[i];
  }
  return (seen & 0x8080'8080'8080'8080ULL) == 0;
}

// ASCII reads the same in windows-1252 and UTF-8, so it needs no table.
std::string copy_ascii(std::span<const std::uint8_t> bytes) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string decode_text(std::span<const std::uint8_t> bytes) {
  using namespace text_detail;
  // Every mark starts with EF, FE or FF; anything else skips the tests.
  const bool may_have_mark = !bytes.empty() && bytes[0] >= 0xEF;
  if (!may_have_mark) {
    return is_ascii(bytes) ? copy_ascii(bytes) : decode_windows_1252(bytes);
  }
  // The marks are tested in this order; none is a prefix of another.
  if (starts_with(bytes, kUtf8Mark)) return decode_utf8(bytes.subspan(kUtf8Mark.size()));
  if (starts_with(bytes, kUtf16LeMark)) {
    return decode_utf16(bytes.subspan(kUtf16LeMark.size()), Utf16ByteOrder::LittleEndian);
  }
  if (starts_with(bytes, kUtf16BeMark)) {
    return decode_utf16(bytes.subspan(kUtf16BeMark.size()), Utf16ByteOrder::BigEndian);
  }
  return decode_windows_1252(bytes);
}

}  // namespace wrenfallow::dat
