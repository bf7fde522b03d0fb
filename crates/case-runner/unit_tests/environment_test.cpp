// Environment settings read as text or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "case_runner/environment.hpp"

namespace case_runner {
namespace {

struct ValueCase {
  std::string value;
  bool is_text;
};

// Well-formed UTF-8 reads as itself; anything else as if never set.
const std::vector<ValueCase> kValues{
    {"", true},
    {"plain", true},
    {"caf\xc3\xa9", true},                 // two-byte sequence
    {"\xe2\x82\xac", true},                // three bytes
    {"\xf0\x9d\x84\x9e", true},            // four bytes
    {"\xf4\x8f\xbf\xbf", true},            // U+10FFFF, the last code point
    {"\xff", false},                       // never a UTF-8 byte
    {"\x80", false},                       // stray continuation byte
    {"\xc0\xaf", false},                   // overlong "/"
    {"\xe0\x80\xaf", false},               // overlong three-byte form
    {"\xf0\x80\x80\xaf", false},           // overlong four-byte form
    {"\xed\xa0\x80", false},               // surrogate U+D800
    {"\xf4\x90\x80\x80", false},           // above U+10FFFF
    {"ok\xe2\x82", false},                 // truncated at the end
    {"\xe2\x28\xa1", false},               // continuation byte missing
};

TEST(MapEnvironment, ReadsTextValuesAndTreatsOthersAsAbsent) {
  for (const ValueCase& c : kValues) {
    MapEnvironment env;
    env.set("VALUE", c.value);
    EXPECT_EQ(env.var("VALUE"), c.is_text ? std::optional<std::string>(c.value) : std::nullopt)
        << testing::PrintToString(c.value);
  }
  EXPECT_EQ(MapEnvironment().var("VALUE"), std::nullopt);
}

TEST(MapEnvironment, LaterSetReplacesTheValue) {
  MapEnvironment env;
  env.set("A", "1");
  env.set("A", "2");
  EXPECT_EQ(env.var("A"), std::optional<std::string>("2"));
  EXPECT_EQ(env.var("B"), std::nullopt);
}

// Changes only a variable private to this test program.
TEST(ProcessEnvironment, ReadsTheProcessEnvironmentTheSameWay) {
  constexpr const char* kName = "CASE_RUNNER_ENVIRONMENT_TEST_PROBE";
  const ProcessEnvironment env;
  ::unsetenv(kName);  // NOLINT(concurrency-mt-unsafe): no other thread runs here
  EXPECT_EQ(env.var(kName), std::nullopt);
  for (const ValueCase& c : kValues) {
    ASSERT_EQ(::setenv(kName, c.value.c_str(), 1), 0);  // NOLINT(concurrency-mt-unsafe): no other thread runs here
    EXPECT_EQ(env.var(kName), c.is_text ? std::optional<std::string>(c.value) : std::nullopt)
        << testing::PrintToString(c.value);
  }
  ::unsetenv(kName);  // NOLINT(concurrency-mt-unsafe): no other thread runs here
}

}  // namespace
}  // namespace case_runner
