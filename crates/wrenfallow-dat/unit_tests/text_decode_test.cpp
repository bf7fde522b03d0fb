/*
 * Tests decode_text and decode_text_into, which turn stored bytes into UTF-8 text. With no
 * byte-order mark at the very start, bytes are read as windows-1252, and ASCII is copied
 * unchanged. A UTF-8, UTF-16LE or UTF-16BE mark at byte 0 selects that encoding and is dropped.
 * Malformed UTF-8 and UTF-16 become U+FFFD, and decoding into an existing string replaces what it
 * held.
 */
#include "wrenfallow/dat/text/decode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using wrenfallow::dat::decode_text;
using wrenfallow::dat::decode_text_into;

// Views the string's chars as unsigned bytes, so inputs can be written as literals with hex
// escapes.
std::string decode(std::string_view bytes) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
  return decode_text(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A literal's bytes; std::string keeps embedded NULs that a plain literal
// would cut off.
template <std::size_t N>
std::string bytes_of(const char (&literal)[N]) {
  // N counts the literal's terminating NUL, so N - 1 keeps every written byte including embedded
  // NULs; A\0B gives three bytes.
  return std::string(literal, N - 1);
}

constexpr std::string_view kFFFD = "\uFFFD";

struct TextCase {
  std::string name;
  std::string bytes;
  std::string text;
};

// Checks every case and reports each failure by name, so one bad case does not hide the rest.
void expect_decodes(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.text) << c.name;
  }
}

TEST(TextDecodeTest, AsciiIsCopiedAsIs) {
  std::string all_ascii;
  // Builds every byte from 0x00 through 0x7F, NUL included.
  for (int byte = 0; byte < 0x80; ++byte) all_ascii.push_back(static_cast<char>(byte));
  // Lengths around the eight-byte blocks of the ASCII check.
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 17u, 128u}) {
    const std::string input = all_ascii.substr(0, length);
    EXPECT_EQ(decode(input), input) << length;
  }
  // A NUL byte is ordinary ASCII and must not end the text.
  EXPECT_EQ(decode(bytes_of("A\0B")), bytes_of("A\0B"));
}

// One row of the reference table: a single byte and the UTF-8 text it must decode to.
struct HighByte {
  std::uint8_t byte;
  std::string_view text;
};

// Bytes 0x80-0x9F as the encoding standard maps them (the shared reference
// table), the five C1 controls included.
constexpr HighByte kWindows1252HighBytes[] = {
    {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x82, "\u201A"}, {0x83, "\u0192"}, {0x84, "\u201E"},
    {0x85, "\u2026"}, {0x86, "\u2020"}, {0x87, "\u2021"}, {0x88, "\u02C6"}, {0x89, "\u2030"},
    {0x8A, "\u0160"}, {0x8B, "\u2039"}, {0x8C, "\u0152"}, {0x8D, "\u008D"}, {0x8E, "\u017D"},
    {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x91, "\u2018"}, {0x92, "\u2019"}, {0x93, "\u201C"},
    {0x94, "\u201D"}, {0x95, "\u2022"}, {0x96, "\u2013"}, {0x97, "\u2014"}, {0x98, "\u02DC"},
    {0x99, "\u2122"}, {0x9A, "\u0161"}, {0x9B, "\u203A"}, {0x9C, "\u0153"}, {0x9D, "\u009D"},
    {0x9E, "\u017E"}, {0x9F, "\u0178"},
};

// Each byte from 0x80 to 0x9F is decoded twice. It is first decoded alone, then at index eight
// after abcdefgh, so the decoder meets it both at the start and after a whole ASCII block.
TEST(TextDecodeTest, Windows1252RangeEightyToNinetyFiveFollowsTheReferenceTable) {
  for (const HighByte& entry : kWindows1252HighBytes) {
    const std::string alone(1, static_cast<char>(entry.byte));
    EXPECT_EQ(decode(alone), entry.text) << std::hex << int{entry.byte};
    // The same byte between ASCII neighbours, past the first ASCII block.
    EXPECT_EQ(decode("abcdefgh" + alone + "z"), "abcdefgh" + std::string(entry.text) + "z")
        << std::hex << int{entry.byte};
  }
}

TEST(TextDecodeTest, Windows1252UpperRangeIsLatin1) {
  std::string bytes;
  // All 96 bytes from 0xA0 through 0xFF, in order; each must map to the code point of the same
  // value.
  for (int byte = 0xA0; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
  EXPECT_EQ(decode(bytes),
            "\u00A0\u00A1\u00A2\u00A3\u00A4\u00A5\u00A6\u00A7\u00A8\u00A9\u00AA\u00AB\u00AC\u00AD"
            "\u00AE\u00AF\u00B0\u00B1\u00B2\u00B3\u00B4\u00B5\u00B6\u00B7\u00B8\u00B9\u00BA\u00BB"
            "\u00BC\u00BD\u00BE\u00BF\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9"
            "\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6\u00D7"
            "\u00D8\u00D9\u00DA\u00DB\u00DC\u00DD\u00DE\u00DF\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5"
            "\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F0\u00F1\u00F2\u00F3"
            "\u00F4\u00F5\u00F6\u00F7\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FE\u00FF");
}

// Without a mark, C3 A9 decodes as two windows-1252 characters rather than one UTF-8 character.
TEST(TextDecodeTest, Windows1252MixedWithAscii) {
  expect_decodes({
      {"e acute", "\xE9t", "\u00E9t"},
      {"word", "caf\xE9", "caf\u00E9"},
      {"euro price", "5 \x80", "5 \u20AC"},
      {"quotes", "\x93hi\x94", "\u201Chi\u201D"},
      {"UTF-8 bytes without a mark are still windows-1252", "\xC3\xA9", "\u00C3\u00A9"},
  });
}

// Only a mark at byte 0 counts, and only one mark is removed, so a second mark decodes as U+FEFF.
// After FF FE, the bytes EF BB form the single little-endian unit 0xBBEF.
TEST(TextDecodeTest, ByteOrderMarksPickTheEncodingAndAreDropped) {
  expect_decodes({
      {"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
      {"UTF-8 mark then text", "\xEF\xBB\xBF" "A\xC3\xA9", "A\u00E9"},
      {"only the first UTF-8 mark is dropped", "\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF"},
      {"UTF-16LE mark alone", "\xFF\xFE", ""},
      {"UTF-16LE", bytes_of("\xFF\xFE" "A\0"), "A"},
      {"UTF-16BE mark alone", "\xFE\xFF", ""},
      {"UTF-16BE", bytes_of("\xFE\xFF\0A"), "A"},
      {"only the first UTF-16LE mark is dropped", "\xFF\xFE\xFF\xFE", "\uFEFF"},
      {"only the first UTF-16BE mark is dropped", "\xFE\xFF\xFE\xFF", "\uFEFF"},
      {"a cut UTF-8 mark is windows-1252", "\xEF\xBB", "\u00EF\u00BB"},
      {"a lone FF is windows-1252", "\xFF", "\u00FF"},
      {"a lone FE is windows-1252", "\xFE", "\u00FE"},
      {"a mark after the start is text", "A\xEF\xBB\xBF", "A\u00EF\u00BB\u00BF"},
      {"a UTF-8 mark after a UTF-16LE mark is UTF-16", "\xFF\xFE\xEF\xBB", "\uBBEF"},
  });
}

// After a UTF-8 mark, each maximal malformed subpart becomes exactly one
// U+FFFD and the byte that ended it starts afresh.
TEST(TextDecodeTest, Utf8DecodesWellFormedSequences) {
  // These are the boundary code points for each sequence length, plus both sides of the surrogate
  // gap.
  expect_decodes({
      {"two bytes, lowest", "\xEF\xBB\xBF\xC2\x80", "\u0080"},
      {"two bytes, highest", "\xEF\xBB\xBF\xDF\xBF", "\u07FF"},
      {"three bytes, lowest", "\xEF\xBB\xBF\xE0\xA0\x80", "\u0800"},
      {"below the surrogates", "\xEF\xBB\xBF\xED\x9F\xBF", "\uD7FF"},
      {"above the surrogates", "\xEF\xBB\xBF\xEE\x80\x80", "\uE000"},
      {"three bytes, highest", "\xEF\xBB\xBF\xEF\xBF\xBF", "\uFFFF"},
      {"four bytes, lowest", "\xEF\xBB\xBF\xF0\x90\x80\x80", "\U00010000"},
      {"emoji", "\xEF\xBB\xBF\xF0\x9F\x98\x80", "\U0001F600"},
      {"four bytes, highest", "\xEF\xBB\xBF\xF4\x8F\xBF\xBF", "\U0010FFFF"},
      {"NUL", bytes_of("\xEF\xBB\xBF\0"), bytes_of("\0")},
  });
}

// In the mixed example, F1 80 80 is cut off by E1, E1 80 is cut off by C2, and C2 is cut off by b,
// which gives three U+FFFD. The 80 after b gives one, and 80 BF after c gives two, because a
// continuation byte with no lead is its own subpart.
TEST(TextDecodeTest, Utf8ReplacesEachMaximalMalformedSubpartOnce) {
  const std::string r(kFFFD);
  expect_decodes({
      {"mixed example", "\xEF\xBB\xBF" "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
       "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"lone continuation", "\xEF\xBB\xBF\x80", r},
      {"invalid lead C0", "\xEF\xBB\xBF\xC0\x80", r + r},
      {"invalid lead C1", "\xEF\xBB\xBF\xC1\xBF", r + r},
      {"invalid lead F5", "\xEF\xBB\xBF\xF5\x80\x80\x80", r + r + r + r},
      {"invalid lead FF", "\xEF\xBB\xBF\xFF", r},
      {"overlong three bytes", "\xEF\xBB\xBF\xE0\x80\x80", r + r + r},
      {"overlong four bytes", "\xEF\xBB\xBF\xF0\x80\x80", r + r + r},
      {"surrogate", "\xEF\xBB\xBF\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", r + r + r + r},
      {"cut two-byte at end", "\xEF\xBB\xBF\xC2", r},
      {"cut three-byte at end", "\xEF\xBB\xBF\xE1\x80", r},
      {"cut four-byte at end", "\xEF\xBB\xBF\xF0\x9F\x98", r},
      {"cut sequence then ASCII", "\xEF\xBB\xBF\xE0\xA0" "A", r + "A"},
      {"cut sequence then new lead", "\xEF\xBB\xBF\xE1\x80\xC3\xA9", r + "\u00E9"},
      {"marks inside UTF-8 text", "\xEF\xBB\xBF\xFE\xFF", r + r},
  });
}

// UTF-16 cases are given as code units and run in both byte orders.
struct Utf16Case {
  std::string name;
  // These are the code units as numbers; utf16_bytes lays them out after the matching mark.
  std::vector<std::uint16_t> units;
  std::string text;
};

// Writes the mark for the chosen order, then each unit low byte first for little-endian and high
// byte first otherwise; 0x20AC becomes AC 20 or 20 AC.
std::string utf16_bytes(const std::vector<std::uint16_t>& units, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const std::uint16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// A surrogate that cannot pair becomes one U+FFFD, and the next unit is read afresh. In D800 D800
// DC00 the first lead is replaced, and the second lead pairs with the trail to give U+10000.
TEST(TextDecodeTest, Utf16InBothByteOrders) {
  const std::string r(kFFFD);
  const Utf16Case cases[] = {
      {"ASCII", {0x0041, 0x0042}, "AB"},
      {"NUL unit", {0x0000}, bytes_of("\0")},
      {"Latin-1", {0x00E9}, "\u00E9"},
      {"BMP", {0x20AC, 0xFFFF}, "\u20AC\uFFFF"},
      {"surrogate pair", {0xD83D, 0xDE00}, "\U0001F600"},
      {"highest pair", {0xDBFF, 0xDFFF}, "\U0010FFFF"},
      {"lone lead at end", {0xD800}, r},
      {"lone trail", {0xDC00, 0x0041}, r + "A"},
      {"lead then ASCII", {0xD800, 0x0041}, r + "A"},
      {"lead then lead then trail", {0xD800, 0xD800, 0xDC00}, r + "\U00010000"},
      {"trail then lead at end", {0xDC00, 0xD800}, r + r},
  };
  for (const bool little_endian : {true, false}) {
    for (const Utf16Case& c : cases) {
      EXPECT_EQ(decode(utf16_bytes(c.units, little_endian)), c.text)
          << c.name << (little_endian ? " (LE)" : " (BE)");
    }
  }
}

// A leftover odd byte after the mark becomes one U+FFFD. In LE A\0B, the unit 0x0041 gives A and B
// is the leftover byte.
TEST(TextDecodeTest, Utf16OddTrailingByte) {
  const std::string r(kFFFD);
  expect_decodes({
      {"LE odd byte alone", "\xFF\xFE" "A", r},
      {"LE unit then odd byte", bytes_of("\xFF\xFE" "A\0B"), "A" + r},
      {"BE unit then odd byte", bytes_of("\xFE\xFF\0AB"), "A" + r},
      // A pending lead surrogate and an odd byte at the end make one U+FFFD.
      {"LE lead then odd byte", bytes_of("\xFF\xFE\x00\xD8\x41"), r},
      {"BE lead then odd byte", bytes_of("\xFE\xFF\xD8\x00\x41"), r},
  });
}

// Decoding into a string that already holds a text replaces it whole,
// whatever the two lengths (inline or allocated storage, longer or shorter)
// and whichever decoder writes the new text.
TEST(TextDecodeTest, DecodingIntoAStringReplacesWhatItHeld) {
  // The earlier contents range from empty to 300 bytes, so each input is written over strings both
  // shorter and longer than its result.
  const std::vector<std::string> earlier = {"", "ab", std::string(100, 'q'), std::string(300, 'r')};
  // The inputs cover plain ASCII copying, windows-1252 growth, where 151 input bytes become 301
  // bytes of text, and both kinds of marked input.
  const std::vector<TextCase> inputs = {
      {"empty", "", ""},
      {"short ASCII", "abc", "abc"},
      {"long ASCII", std::string(120, 'x'), std::string(120, 'x')},
      {"short windows-1252", "caf\xE9 \x80", "caf\u00E9 \u20AC"},
      {"long windows-1252", "n" + std::string(150, '\xE9'), [] {
         std::string text = "n";
         for (int i = 0; i < 150; ++i) text += "\u00E9";
         return text;
       }()},
      {"UTF-8 mark", "\xEF\xBB\xBF\xE2\x82\xAC", "\u20AC"},
      {"UTF-16LE mark", bytes_of("\xFF\xFE" "A\0"), "A"},
  };
  for (const std::string& before : earlier) {
    for (const TextCase& c : inputs) {
      std::string out = before;
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
      decode_text_into(std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), out);
      // The result must equal the new text exactly, with nothing kept from the earlier contents.
      EXPECT_EQ(out, c.text) << c.name << " over " << before.size() << " bytes";
    }
  }
}

}  // namespace
