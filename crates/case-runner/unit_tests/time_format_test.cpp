// How times are written in reports.
#include "reports/time_format.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace case_runner {
namespace {

using Seconds = std::chrono::duration<double>;

// An input in seconds and the exact text the formatter must give for it.
struct Shown {
  double seconds;
  std::string expected;
};

TEST(TimeFormat, CaseTimesHaveThreeDecimals) {
  // Three decimals after rounding: 0.9996 carries into the units as 1.000s, and 0.0004 shows as
  // 0.000s.
  const std::vector<Shown> table = {
      {0.0, "0.000s"},    {0.012, "0.012s"}, {0.0125, "0.013s"}, {0.0004, "0.000s"},
      {0.9996, "1.000s"}, {1.0, "1.000s"},   {61.5, "61.500s"},  {120.0, "120.000s"},
  };
  for (const Shown& s : table) EXPECT_EQ(format_case_time(Seconds(s.seconds)), s.expected);
}

TEST(TimeFormat, ElapsedTimeHasTwoDecimals) {
  // Two decimals with no switch to minutes or hours: 59.999 rounds up to 60.00s and 3600 stays
  // 3600.00s.
  const std::vector<Shown> table = {
      {0.0, "0.00s"},   {0.05, "0.05s"},    {0.0512, "0.05s"},    {0.004, "0.00s"},
      {1.234, "1.23s"}, {59.999, "60.00s"}, {3600.0, "3600.00s"},
  };
  for (const Shown& s : table) EXPECT_EQ(format_elapsed(Seconds(s.seconds)), s.expected);
}

TEST(TimeFormat, ShortestPlainDecimal) {
  // Shortest digits that read back to the same double, written positionally: 0.1 + 0.2 needs 17
  // significant digits, 1e21 is written out in full, and the smallest subnormal needs 323 zeros
  // after the point. Negative zero loses its sign, while NaN and infinity both give 0.
  const std::vector<Shown> table = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {1e-7, "0.0000001"},
      {0.1, "0.1"},
      {0.05, "0.05"},
      {0.0125, "0.0125"},
      {2.5, "2.5"},
      {61.5, "61.5"},
      {120.0, "120"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {1.5e20, "150000000000000000000"},
      {1.2345e-10, "0.00000000012345"},
      {-2.5, "-2.5"},
      {5e-324, "0." + std::string(323, '0') + "5"},
      {NAN, "0"},
      {INFINITY, "0"},
  };
  for (const Shown& s : table) EXPECT_EQ(shortest_plain_decimal(s.seconds), s.expected);
}

// For values spread over the whole range: no exponent, and reading the text
// back gives the same double.
TEST(TimeFormat, ShortestPlainDecimalReadsBackExactly) {
  const std::vector<double> values = {DBL_MIN,   DBL_MAX,  DBL_EPSILON, 1.0 / 3.0,  2.0 / 3.0,
                                      123.00001, 9.5e-5,   0.000999,    1e15 + 0.5, 4.35e-8,
                                      1e-300,    7.77e250, 0.3,         1e16,       1e23};
  for (double v : values) {
    const std::string text = shortest_plain_decimal(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    double back = 0;
    // from_chars must succeed and use up the whole text, so no trailing characters may remain,
    // before the value read back is compared exactly.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(ec, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_EQ(back, v) << text;
  }
}

}  // namespace
}  // namespace case_runner
