#include <array>
#include <cstddef>
#include <cstring>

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

// Every byte's UTF-8 form, worked out once at compile time, so decoding a
// non-ASCII byte is a table copy.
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

// How many bytes longer than the input byte its UTF-8 form is: 0 for ASCII.
constexpr std::array<std::uint8_t, 256> make_growth() {
  std::array<std::uint8_t, 256> growth{};
  for (unsigned byte = 0; byte < 256; ++byte) growth[byte] = static_cast<std::uint8_t>(kTable[byte].size - 1);
  return growth;
}

constexpr std::array<std::uint8_t, 256> kGrowth = make_growth();

constexpr std::size_t kWord = 8;
constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080ULL;

std::uint64_t load_word(const std::uint8_t* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, kWord);
  return word;
}

// The decoded length: the input's, plus what each non-ASCII byte adds. Words
// of eight ASCII bytes add nothing and are passed over whole.
std::size_t decoded_size(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  std::size_t size = bytes.size();
  for (; end - p >= static_cast<std::ptrdiff_t>(kWord); p += kWord) {
    if ((load_word(p) & kHighBits) == 0) continue;
    for (std::size_t i = 0; i < kWord; ++i) size += kGrowth[p[i]];
  }
  for (; p != end; ++p) size += kGrowth[*p];
  return size;
}

}  // namespace

// Names are mostly ASCII with an accented letter here and there: runs of
// eight ASCII bytes are copied as one word, other ASCII bytes one at a time,
// and only the rest go through the table.
std::string decode_windows_1252(std::span<const std::uint8_t> bytes) {
  const std::size_t size = decoded_size(bytes);
  std::string out;
  out.resize_and_overwrite(size, [&](char* dest, std::size_t) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p != end) {
      while (end - p >= static_cast<std::ptrdiff_t>(kWord) && (load_word(p) & kHighBits) == 0) {
        std::memcpy(dest, p, kWord);
        dest += kWord;
        p += kWord;
      }
      if (p == end) break;
      const std::uint8_t byte = *p++;
      if (byte < 0x80) {
        *dest++ = static_cast<char>(byte);
        continue;
      }
      const Utf8Form& form = kTable[byte];
      dest[0] = form.bytes[0];
      dest[1] = form.bytes[1];
      if (form.size == 3) dest[2] = form.bytes[2];
      dest += form.size;
    }
    return size;
  });
  return out;
}

}  // namespace wrenfallow::dat::text_detail
