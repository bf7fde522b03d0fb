// Captured bytes shown as text: ill-formed UTF-8 replaced per maximal
// subpart.
#include "../src/lossy_utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace case_runner {
namespace {

// Each maximal ill-formed subpart turns into this one replacement sequence.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Conversion {
  std::string label;
  std::string input;
  std::string expected;
};

// Every entry must come back byte for byte. The NUL entry gives its length, 12, because a char
// literal alone would stop at the NUL.
TEST(LossyUtf8, ValidTextIsUnchanged) {
  const std::vector<std::string> valid = {
      "",
      "plain ascii\n",
      std::string("nul \0 inside", 12),
      "\xC2\x80 \xDF\xBF",                                    // two-byte range ends
      "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF",  // around the surrogates
      "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",                    // first and last supplementary
      "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80",
  };
  // The input is printed with a failure so the failing entry can be found.
  for (const std::string& text : valid) EXPECT_EQ(lossy_utf8(text), text) << text;
}

// The expected counts show the rule: a truncated prefix, at the end or before another byte, gives
// one R. A byte that cannot start or continue the sequence it is in gives its own R, so the
// overlong, surrogate and above-range rows give one R per byte.
TEST(LossyUtf8, OneReplacementPerMaximalSubpart) {
  const std::vector<Conversion> table = {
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
  // Each row's label is printed when it fails.
  for (const Conversion& c : table) EXPECT_EQ(lossy_utf8(c.input), c.expected) << c.label;
}

}  // namespace
}  // namespace case_runner
