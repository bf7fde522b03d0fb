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

// Almost every name in real archives is plain ASCII, which reads the same in
// UTF-8. Reading whole words, the last one overlapping the one before, keeps
// the test to a few loads with no byte-by-byte tail.
bool is_ascii(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t seen = 0;
  if (n >= kWord) {
    for (std::size_t i = 0; i + kWord <= n; i += kWord) seen |= load_word(p + i);
    seen |= load_word(p + n - kWord);
  } else if (n >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + n - 4, sizeof last);
    seen = first | last;
  } else {
    for (std::size_t i = 0; i < n; ++i) seen |= p[i];
  }
  return (seen & kHighBits) == 0;
}

// Names: one pass into a buffer on the stack sized for the longest possible
// result (every byte three bytes long, plus the scratch of the last store),
// then one copy into the string. Every byte goes through the table, ASCII
// included, which costs less than branching on it when ASCII and other bytes
// alternate, as they do in accented words. (Working out the exact length
// first and writing straight into the string measured slower: a second pass
// over the bytes costs more than the short copy.)
constexpr std::size_t kShortInput = 96;

void decode_short(std::span<const std::uint8_t> bytes, std::string& out) {
  std::array<char, kShortInput * 3 + sizeof(std::uint32_t)> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  char* dest = buffer.data();
  for (const std::uint8_t byte : bytes) dest = put_form(dest, byte);
  out.assign(buffer.data(), dest);
}

// Longer texts: the exact length first, then a pass that copies runs of
// eight ASCII bytes as one word and the other bytes through the table.
void decode_long(std::span<const std::uint8_t> bytes, std::string& out) {
  const std::size_t size = decoded_size(bytes);
  // The last form's word may reach three bytes past the text.
  out.resize_and_overwrite(size + sizeof(std::uint32_t), [&](char* dest, std::size_t) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p != end) {
      while (end - p >= static_cast<std::ptrdiff_t>(kWord) && (load_word(p) & kHighBits) == 0) {
        std::memcpy(dest, p, kWord);
        dest += kWord;
        p += kWord;
      }
      if (p == end) break;
      dest = put_form(dest, *p++);
    }
    return size;
  });
}

}  // namespace

void decode_windows_1252_into(std::span<const std::uint8_t> bytes, std::string& out) {
  if (is_ascii(bytes)) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  if (bytes.size() <= kShortInput) {
    decode_short(bytes, out);
  } else {
    decode_long(bytes, out);
  }
}

}  // namespace wrenfallow::dat::text_detail
