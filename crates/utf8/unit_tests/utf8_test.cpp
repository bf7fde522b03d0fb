// UTF-8 byte rules: lead bytes, steps over well-formed and ill-formed input,
// validity, and lossy conversion with one U+FFFD per maximal subpart.
#include "wrenfallow/utf8/utf8.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wrenfallow::utf8 {
namespace {

const std::string R(kReplacement);

// Well-formed texts at the edges of every range.
const std::vector<std::string> kValid = {
    "",
    "plain ascii\n",
    std::string("nul \0 inside", 12),
    "\xC2\x80 \xDF\xBF",                                    // two-byte range ends
    "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF",  // around the surrogates
    "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",                    // first and last supplementary
    "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80",
};

struct Conversion {
  std::string label;
  std::string input;
  std::string expected;
};

// Ill-formed texts and their lossy conversion.
const std::vector<Conversion> kIllFormed = {
    // The example of the Unicode standard's replacement practice.
    {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + R + R + R + "b" + R + "c" + R + R + "d"},
    {"lone continuation", "\x80", R},
    {"never-used bytes", "\xC0\xC1\xF5\xFF", R + R + R + R},
    {"overlong two-byte", "\xC0\xAF", R + R},
    {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
    {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
    {"surrogate", "\xED\xA0\x80", R + R + R},
    {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
    {"truncated three-byte at end", "ok\xE2\x82", "ok" + R},
    {"truncated four-byte at end", "\xF0\x9F\x98", R},
    {"truncated before ascii", "\xE2\x82z", R + "z"},
    {"truncated before a new lead", "\xF0\x9F\xC3\xA9", R + "\xC3\xA9"},
    {"lead then invalid second", "\xE1\x41", R + "A"},
    {"two-byte lead at end", "x\xC3", "x" + R},
    {"extra continuation", "\xC3\xA9\xA9", "\xC3\xA9" + R},
};

TEST(Utf8, LeadBytes) {
  struct Lead {
    unsigned char byte;
    std::size_t length;
    ByteRange first;
  };
  const std::vector<Lead> table = {
      {0x00, 1, kContinuation}, {0x7F, 1, kContinuation}, {0x80, 0, kContinuation},
      {0xBF, 0, kContinuation}, {0xC0, 0, kContinuation}, {0xC1, 0, kContinuation},
      {0xC2, 2, kContinuation}, {0xDF, 2, kContinuation}, {0xE0, 3, {0xA0, 0xBF}},
      {0xE1, 3, kContinuation}, {0xED, 3, {0x80, 0x9F}}, {0xEF, 3, kContinuation},
      {0xF0, 4, {0x90, 0xBF}},  {0xF3, 4, kContinuation}, {0xF4, 4, {0x80, 0x8F}},
      {0xF5, 0, kContinuation}, {0xFF, 0, kContinuation},
  };
  for (const Lead& lead : table) {
    EXPECT_EQ(sequence_length(lead.byte), lead.length) << int{lead.byte};
    if (lead.length < 2) continue;
    const ByteRange first = first_continuation(lead.byte);
    EXPECT_EQ(first.low, lead.first.low) << int{lead.byte};
    EXPECT_EQ(first.high, lead.first.high) << int{lead.byte};
  }
}

TEST(Utf8, StepsAreSequencesOrMaximalSubparts) {
  struct Case {
    std::string text;
    Step step;
  };
  const std::vector<Case> table = {
      {"a\xC3\xA9", {1, true}},
      {"\xC3\xA9z", {2, true}},
      {"\xE2\x9C\x93", {3, true}},
      {"\xF0\x9F\x98\x80!", {4, true}},
      {"\x80\x80", {1, false}},          // a continuation byte starts nothing
      {"\xF1\x80\x80\xE1", {3, false}},  // prefix of a four-byte sequence
      {"\xE0\x80", {1, false}},          // overlong: the second byte already shows it
      {"\xED\xA0\x80", {1, false}},      // surrogate, likewise
      {"\xF0\x9F\x98", {3, false}},      // truncated at the end
  };
  for (const Case& c : table) {
    const Step step = next_step(c.text);
    EXPECT_EQ(step.length, c.step.length) << c.text;
    EXPECT_EQ(step.valid, c.step.valid) << c.text;
  }
}

TEST(Utf8, WellFormedTextIsValidAndUnchanged) {
  for (const std::string& text : kValid) {
    EXPECT_TRUE(is_valid(text)) << text;
    EXPECT_EQ(lossy(text), text) << text;
  }
}

TEST(Utf8, IllFormedTextIsInvalidAndGetsOneReplacementPerMaximalSubpart) {
  for (const Conversion& c : kIllFormed) {
    EXPECT_FALSE(is_valid(c.input)) << c.label;
    EXPECT_EQ(lossy(c.input), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace wrenfallow::utf8
