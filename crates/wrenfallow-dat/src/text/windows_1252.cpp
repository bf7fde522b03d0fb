#include <array>

#include "code_point_writer.hpp"
#include "decoders.hpp"

namespace wrenfallow::dat::text_detail {
namespace {

// The characters of bytes 0x80-0x9F. Where the code page leaves a byte
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) the byte stands for the C1
// control of the same number, so no byte is ever lost or replaced.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr char32_t code_point_of(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlRange[byte - 0x80];
  return byte;  // ASCII below, Latin-1 (U+00A0-U+00FF) above
}

// Every byte's UTF-8 form, worked out once at compile time, so decoding is a
// table copy per byte.
struct Utf8Form {
  std::uint8_t size = 0;
  std::array<char, 3> bytes{};
};

constexpr Utf8Form utf8_form_of(char32_t cp) {
  Utf8Form form;
  if (cp < 0x80) {
    form.size = 1;
    form.bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    form.size = 2;
    form.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    form.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    form.size = 3;
    form.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    form.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    form.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return form;
}

constexpr std::array<Utf8Form, 256> make_table() {
  std::array<Utf8Form, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] = utf8_form_of(code_point_of(static_cast<std::uint8_t>(byte)));
  }
  return table;
}

constexpr std::array<Utf8Form, 256> kTable = make_table();

}  // namespace

std::string decode_windows_1252(std::span<const std::uint8_t> bytes) {
  std::size_t size = 0;
  for (const std::uint8_t byte : bytes) size += kTable[byte].size;

  std::string out;
  out.resize_and_overwrite(size, [&](char* dest, std::size_t) {
    for (const std::uint8_t byte : bytes) {
      const Utf8Form& form = kTable[byte];
      for (std::uint8_t i = 0; i < form.size; ++i) *dest++ = form.bytes[i];
    }
    return size;
  });
  return out;
}

}  // namespace wrenfallow::dat::text_detail
