// The windows-1252 decoder passes over ASCII a word at a time and takes short
// and long texts different ways; wherever the non-ASCII bytes fall relative
// to those words, and whatever the length, the text must be the one the
// byte-by-byte table gives (the table itself is checked in text_decode_test).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "wrenfallow/dat/text/decode.hpp"

namespace {

using wrenfallow::dat::decode_text;

std::string decode(const std::vector<std::uint8_t>& bytes) { return decode_text(std::span(bytes)); }

// Each byte decoded on its own: one character per byte, no word paths.
std::string decode_byte_by_byte(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) text += decode({byte});
  return text;
}

// The first byte is ASCII, so no byte-order mark is ever seen.
TEST(Windows1252Runs, OneHighByteAtEveryPositionOfEveryLength) {
  // Two-byte forms (Latin-1, a C1 control, a two-byte table entry) and a
  // three-byte form, at the start, the end and inside words.
  const std::vector<std::uint8_t> high_bytes{0xE9, 0xFF, 0x81, 0x8A, 0x80, 0x9F};
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 1; at < length; ++at) {
      for (const std::uint8_t high : high_bytes) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
        bytes[at] = high;
        ASSERT_EQ(decode(bytes), decode_byte_by_byte(bytes)) << "length " << length << ", byte " << int{high}
                                                              << " at " << at;
      }
    }
  }
}

// The test for plain ASCII reads eight bytes at a time, the last word
// overlapping the one before, and a non-ASCII text is sized from the forms
// of its bytes: every byte from 0x80 up (each adds one or two bytes to the
// length), at every position of every length across three words, must give
// the text the table gives.
TEST(Windows1252Runs, EveryHighByteAtEveryPositionAcrossWords) {
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (unsigned high = 0x80; high <= 0xFF; ++high) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
        bytes[at] = static_cast<std::uint8_t>(high);
        ASSERT_EQ(decode(bytes), decode_byte_by_byte(bytes)) << "length " << length << ", byte " << high
                                                              << " at " << at;
      }
    }
  }
}

// Several bytes of 0x80-0x9F in one word, two- and three-byte forms mixed,
// each word holding a different mix, at every length up to five words.
TEST(Windows1252Runs, WordsFullOfTheRangeEightyToNinetyFive) {
  for (std::size_t shift = 0; shift < 32; ++shift) {
    for (std::size_t length = 1; length <= 40; ++length) {
      std::vector<std::uint8_t> bytes{'C'};
      while (bytes.size() < length) bytes.push_back(static_cast<std::uint8_t>(0x80 + (bytes.size() * 7 + shift) % 32));
      ASSERT_EQ(decode(bytes), decode_byte_by_byte(bytes)) << "shift " << shift << ", length " << length;
    }
  }
}

TEST(Windows1252Runs, RandomMixesOfAsciiRunsAndHighBytes) {
  std::mt19937 rng(1252);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes{'N'};
    const std::size_t length = rng() % 80;
    const unsigned high_percent = rng() % 3 == 0 ? 50 : 5;
    while (bytes.size() < length) {
      const bool high = rng() % 100 < high_percent;
      bytes.push_back(static_cast<std::uint8_t>(high ? 0x80 + rng() % 0x80 : rng() % 0x80));
    }
    ASSERT_EQ(decode(bytes), decode_byte_by_byte(bytes)) << "round " << round;
  }
}

// Short texts are decoded into a fixed buffer on the stack, long ones into
// the string itself; every length on both sides of the switch, filled with
// the longest forms (three bytes each), must come out whole and unclipped.
TEST(Windows1252Runs, EveryLengthUpToThreeHundredWithTheLongestForms) {
  struct Fill {
    const char* what;
    std::uint8_t first;  // ASCII, so no byte-order mark is seen
    std::array<std::uint8_t, 2> rest;
  };
  const std::array<Fill, 3> fills = {{
      {"three-byte forms only", 'E', {0x80, 0x99}},
      {"two-byte forms only", 'L', {0xE9, 0xFF}},
      {"three-byte forms and ASCII", 'M', {0x85, 'x'}},
  }};
  for (const Fill& fill : fills) {
    for (std::size_t length = 1; length <= 300; ++length) {
      std::vector<std::uint8_t> bytes{fill.first};
      while (bytes.size() < length) bytes.push_back(fill.rest[bytes.size() % 2]);
      ASSERT_EQ(decode(bytes), decode_byte_by_byte(bytes)) << fill.what << ", length " << length;
    }
  }
}

}  // namespace
