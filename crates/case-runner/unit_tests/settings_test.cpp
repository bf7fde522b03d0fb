// Time thresholds per case type and the thread-count variable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

// A duration for one case type, with whether default TimeOptions should report it as a warning and
// as critical.
struct TimeCase {
  CaseType type;
  double seconds;
  bool warn;
  bool critical;
};

TEST(TimeOptions, DefaultThresholdsIncludeTheirBoundaries) {
  // Defaults shown by these rows: Unit warns at 50 ms and is critical at 100 ms, Integration and
  // Documentation at 500 ms and 1 s, and Unknown at 60 s and 120 s. Both checks include the
  // boundary, so 0.050 warns but 0.049 does not.
  const std::vector<TimeCase> cases{
      {CaseType::Unit, 0.049, false, false},       {CaseType::Unit, 0.050, true, false},
      {CaseType::Unit, 0.0999, true, false},       {CaseType::Unit, 0.100, true, true},
      {CaseType::Integration, 0.499, false, false}, {CaseType::Integration, 0.5, true, false},
      {CaseType::Integration, 0.999, true, false}, {CaseType::Integration, 1.0, true, true},
      {CaseType::Documentation, 0.4999, false, false},
      {CaseType::Documentation, 0.5, true, false}, {CaseType::Documentation, 1.0, true, true},
      {CaseType::Unknown, 59.999, false, false},   {CaseType::Unknown, 60.0, true, false},
      {CaseType::Unknown, 119.999, true, false},   {CaseType::Unknown, 120.0, true, true},
  };
  const TimeOptions options;
  for (const TimeCase& c : cases) {
    const duration<double> t(c.seconds);
    // The enum is cast to int so that it can be streamed next to the seconds to identify a failing
    // row.
    EXPECT_EQ(options.is_warn(c.type, t), c.warn) << static_cast<int>(c.type) << " " << c.seconds;
    EXPECT_EQ(options.is_critical(c.type, t), c.critical)
        << static_cast<int>(c.type) << " " << c.seconds;
  }
}

// Each type is given distinct custom thresholds, and Unknown keeps its fixed 60 s and 120 s
// regardless.
TEST(TimeOptions, EachTypeUsesItsOwnThresholdsAndUnknownIsFixed) {
  TimeOptions options;
  options.unit = {milliseconds(1), milliseconds(2)};
  options.integration = {milliseconds(3), milliseconds(4)};
  options.documentation = {milliseconds(5), milliseconds(6)};
  EXPECT_EQ(options.threshold_for(CaseType::Unit), (TimeThreshold{milliseconds(1), milliseconds(2)}));
  EXPECT_EQ(options.threshold_for(CaseType::Integration),
            (TimeThreshold{milliseconds(3), milliseconds(4)}));
  EXPECT_EQ(options.threshold_for(CaseType::Documentation),
            (TimeThreshold{milliseconds(5), milliseconds(6)}));
  EXPECT_EQ(options.threshold_for(CaseType::Unknown),
            (TimeThreshold{milliseconds(60000), milliseconds(120000)}));
  // 4 ms reaches Integration's 4 ms critical mark exactly, but it is below Documentation's 5 ms
  // warning mark.
  EXPECT_TRUE(options.is_critical(CaseType::Integration, duration<double>(0.004)));
  EXPECT_FALSE(options.is_warn(CaseType::Documentation, duration<double>(0.004)));
}

// Ten years expressed as double seconds must stay below thresholds set to the largest millisecond
// count.
TEST(TimeOptions, SaturatedThresholdIsNeverReached) {
  TimeOptions options;
  options.unit = {milliseconds::max(), milliseconds::max()};
  const duration<double> ten_years(10.0 * 365 * 24 * 3600);
  EXPECT_FALSE(options.is_warn(CaseType::Unit, ten_years));
  EXPECT_FALSE(options.is_critical(CaseType::Unit, ten_years));
}

struct ThreadCountCase {
  std::string value;
  // Zero can never be a valid result, since "0" itself is rejected, so it marks rows that must
  // fail.
  std::size_t count;  // 0: rejected
};

TEST(ThreadCountVariable, AcceptsOnlyPositiveDecimalIntegers) {
  // Accepted input may have a leading plus and leading zeros, and may go up to the largest size_t
  // (the literal assumes a 64-bit size_t). Zero, empty input, a bare sign, minus, fractions,
  // surrounding spaces, a hex prefix, and one past the maximum are all rejected.
  const std::vector<ThreadCountCase> cases{
      {"1", 1},  {"+3", 3}, {"0012", 12}, {"18446744073709551615", std::numeric_limits<std::size_t>::max()},
      {"0", 0},  {"+0", 0}, {"", 0},      {"+", 0},
      {"-1", 0}, {"1.5", 0}, {" 2", 0},   {"2 ", 0},
      {"0x10", 0}, {"18446744073709551616", 0},
  };
  for (const ThreadCountCase& c : cases) {
    const auto parsed = parse_thread_count_var(c.value);
    if (c.count != 0) {
      ASSERT_TRUE(parsed.has_value()) << c.value;
      EXPECT_EQ(*parsed, c.count);
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.value;
      // Every rejection quotes the raw value in backticks inside the same fixed sentence.
      EXPECT_EQ(parsed.error().message,
                "WRENFALLOW_TEST_THREADS is `" + c.value + "`, should be a positive integer.");
    }
  }
}

// An environment holding only the thread-count variable.
MapEnvironment threads_var(std::string value) {
  MapEnvironment env;
  env.set("WRENFALLOW_TEST_THREADS", std::move(value));
  return env;
}

// A read is an error only when the variable is present and readable as text but not a valid count.
// An absent variable, or a value such as "4\xff" that is not valid UTF-8, yields nullopt so the
// caller picks the count.
TEST(ThreadCountVariable, AbsentOrNotTextLeavesTheChoiceToTheCaller) {
  using Read = std::expected<std::optional<std::size_t>, SettingFailure>;
  // value() throws if an error came back, which fails the test instead of silently comparing.
  const auto value_of = [](const Read& read) { return read.value(); };
  EXPECT_EQ(value_of(thread_count_from_env(MapEnvironment())), std::nullopt);
  EXPECT_EQ(value_of(thread_count_from_env(threads_var("4\xff"))), std::nullopt);
  EXPECT_EQ(value_of(thread_count_from_env(threads_var("4"))), std::optional<std::size_t>(4));
  const Read rejected = thread_count_from_env(threads_var("four"));
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(rejected.error().message,
            "WRENFALLOW_TEST_THREADS is `four`, should be a positive integer.");
}

}  // namespace
}  // namespace case_runner
