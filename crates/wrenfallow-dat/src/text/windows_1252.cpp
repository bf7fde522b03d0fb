#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>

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
// non-ASCII byte is a table copy. The form sits in the low bytes of a word
// in memory order, so a decoder can store all four bytes and advance by the
// size: no branch on the size.
struct Utf8Form {
  std::uint32_t bytes = 0;
  std::uint8_t size = 0;
};

constexpr std::uint32_t pack(std::initializer_list<std::uint32_t> bytes) {
  std::uint32_t word = 0;
  unsigned shift = 0;
  for (const std::uint32_t byte : bytes) {
    word |= byte << shift;
    shift += 8;
  }
  return word;
}

constexpr Utf8Form utf8_form_of(char32_t cp) {
  if (cp < 0x80) return {pack({cp}), 1};
  if (cp < 0x800) return {pack({0xC0 | (cp >> 6), 0x80 | (cp & 0x3F)}), 2};
  return {pack({0xE0 | (cp >> 12), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F)}), 3};
}

constexpr std::array<Utf8Form, 256> make_table() {
  std::array<Utf8Form, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] = utf8_form_of(code_point_of(static_cast<std::uint8_t>(byte)));
  }
  return table;
}

constexpr std::array<Utf8Form, 256> kTable = make_table();

// Stores the whole word of `byte`'s form at `dest` (up to three bytes beyond
// the form are scratch) and returns the end of the form. The table holds
// little-endian words; on a big-endian machine the bytes are stored one by
// one.
char* put_form(char* dest, std::uint8_t byte) {
  const Utf8Form& form = kTable[byte];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dest, &form.bytes, sizeof form.bytes);
  } else {
    for (unsigned i = 0; i < form.size; ++i) dest[i] = static_cast<char>(form.bytes >> (8 * i));
  }
  return dest + form.size;
}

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

// Bit k is set when byte 0x80 + k takes three bytes in UTF-8 (the others
// of 0x80-0x9F take two, like every byte from 0xA0 up).
constexpr std::uint32_t make_three_byte_set() {
  std::uint32_t set = 0;
  for (unsigned k = 0; k < 32; ++k) {
    if (kTable[0x80 + k].size == 3) set |= std::uint32_t{1} << k;
  }
  return set;
}

constexpr std::uint32_t kThreeByteSet = make_three_byte_set();

// What the eight bytes of `word` add to the decoded length, with no table
// lookup per byte: one per byte from 0x80 up, and one more for each byte of
// 0x80-0x9F whose form is three bytes long. The byte order of the word does
// not matter.
std::size_t word_growth(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F'7F7F'7F7F'7F7FULL;
  const std::uint64_t high = word & kHighBits;
  if (high == 0) return 0;
  // The high bits, one per byte, summed into the top byte.
  std::size_t growth = ((high >> 7) * kOnes) >> 56;
  // Bytes whose top three bits are 100: those of 0x80-0x9F.
  const std::uint64_t y = (word & 0xE0E0'E0E0'E0E0'E0E0ULL) ^ kHighBits;
  std::uint64_t low_range = ~(((y & kLow7) + kLow7) | y) & kHighBits;
  while (low_range != 0) {
    const int top = std::countr_zero(low_range);
    growth += (kThreeByteSet >> ((word >> (top - 7)) & 0x1F)) & 1;
    low_range &= low_range - 1;
  }
  return growth;
}

// The decoded length: the input's, plus what each non-ASCII byte adds, a
// word at a time; the last partial word is read overlapping the one before
// it, its bytes already counted shifted out.
std::size_t decoded_size(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t size = n;
  if (std::endian::native != std::endian::little || n < kWord) {
    for (const std::uint8_t byte : bytes) size += kGrowth[byte];
    return size;
  }
  std::size_t i = 0;
  for (; i + kWord <= n; i += kWord) size += word_growth(load_word(p + i));
  if (const std::size_t rest = n - i; rest != 0) {
    size += word_growth(load_word(p + n - kWord) >> (8 * (kWord - rest)));
  }
  return size;
}

// Stores `byte`'s form exactly, byte by byte: for the end of a text, where
// the scratch of a whole word would run past it.
char* put_form_exact(char* dest, std::uint8_t byte) {
  const Utf8Form& form = kTable[byte];
  for (unsigned i = 0; i < form.size; ++i) dest[i] = static_cast<char>(form.bytes >> (8 * i));
  return dest + form.size;
}

// Writes the forms of `bytes` to `dest`, which has room for exactly `size`
// bytes and the terminator (whose place may be written: it is set
// afterwards). A whole word is stored per byte while it ends within that
// room; the last few forms are stored exactly. Texts longer than a name
// also copy runs of eight ASCII bytes as one word. Every other byte goes
// through the table, ASCII included, which costs less than branching on it
// when ASCII and other bytes alternate, as they do in accented words.
constexpr std::size_t kShortInput = 96;

void write_forms(char* dest, std::size_t size, std::span<const std::uint8_t> bytes) {
  char* const word_end = dest + size + 1;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  const bool ascii_runs = bytes.size() > kShortInput;
  while (p != end && word_end - dest >= static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))) {
    if (ascii_runs) {
      while (end - p >= static_cast<std::ptrdiff_t>(kWord) && (load_word(p) & kHighBits) == 0) {
        std::memcpy(dest, p, kWord);
        dest += kWord;
        p += kWord;
      }
      if (p == end || word_end - dest < static_cast<std::ptrdiff_t>(sizeof(std::uint32_t))) break;
    }
    dest = put_form(dest, *p++);
  }
  for (; p != end; ++p) dest = put_form_exact(dest, *p);
}

}  // namespace

void decode_windows_1252_into(std::span<const std::uint8_t> bytes, std::string& out) {
  // Every byte from 0x80 up adds to the length, so a text whose decoded
  // length is its own is plain ASCII, which reads the same in UTF-8.
  const std::size_t size = decoded_size(bytes);
  if (size == bytes.size()) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  // One pass straight into the string, so the text is written once, where
  // it stays.
  out.resize_and_overwrite(size, [&](char* dest, std::size_t) {
    write_forms(dest, size, bytes);
    return size;
  });
}

}  // namespace wrenfallow::dat::text_detail
