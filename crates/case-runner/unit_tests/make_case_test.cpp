// Cases declared in one line: the call site's position and the defaults or
// the options given.
#include "case_runner/make_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <string_view>

namespace case_runner {
namespace {

// A body that does nothing; its address shows that the descriptor keeps the function pointer it
// was given.
void body() {}

// A program's case table can be a constant.
constexpr CaseDescriptor kConstant = make_case("constant", &body);
// Checked at compile time, so make_case and the name comparison must both work in a constant
// expression.
static_assert(kConstant.name == "constant" && kConstant.body == &body && !kConstant.ignored);

TEST(MakeCase, DefaultsAndTheCallSitePosition) {
  // Captured one line above the make_case call, so the expected start line is this line plus one.
  // The check breaks if anything is put between the two lines.
  const std::source_location here = std::source_location::current();
  const CaseDescriptor c = make_case("mod::name", &body);
  EXPECT_EQ(c.name, "mod::name");
  EXPECT_EQ(c.body, &body);
  EXPECT_EQ(c.case_type, CaseType::Unit);
  EXPECT_FALSE(c.ignored);
  EXPECT_FALSE(c.ignore_reason.has_value());
  EXPECT_FALSE(c.expected_failure.expected);
  EXPECT_EQ(c.source_file, std::string_view(here.file_name()));
  EXPECT_EQ(c.start_line, here.line() + 1);
  // The column is only required to be above zero, not a particular value.
  EXPECT_GT(c.start_col, 0U);
  // For a one-line call the end position equals the start.
  EXPECT_EQ(c.end_line, c.start_line);
  EXPECT_EQ(c.end_col, c.start_col);
}

// Each row gives options and what the descriptor must then hold; anything not set keeps the
// defaults from the previous test.
TEST(MakeCase, Options) {
  using Text = std::optional<std::string_view>;
  struct Case {
    std::string_view label;
    CaseOptions options;
    CaseType type;
    bool ignored;
    Text reason;
    bool expected_failure;
    Text fragment;
  };
  // The "chained" row shows that of_type, ignore and expect_failure combine, and a later call does
  // not clear an earlier one.
  const Case table[] = {
      {"integration", CaseOptions().of_type(CaseType::Integration), CaseType::Integration, false,
       {}, false, {}},
      {"ignored without a reason", CaseOptions().ignore(), CaseType::Unit, true, {}, false, {}},
      {"ignored with a reason", CaseOptions().ignore("slow"), CaseType::Unit, true, "slow", false,
       {}},
      {"expected failure", CaseOptions().expect_failure(), CaseType::Unit, false, {}, true, {}},
      {"expected failure with a fragment", CaseOptions().expect_failure("boom"), CaseType::Unit,
       false, {}, true, "boom"},
      {"chained",
       CaseOptions().of_type(CaseType::Integration).ignore("slow").expect_failure("boom"),
       CaseType::Integration, true, "slow", true, "boom"},
  };
  for (const Case& t : table) {
    const CaseDescriptor c = make_case("x", &body, t.options);
    EXPECT_EQ(c.case_type, t.type) << t.label;
    EXPECT_EQ(c.ignored, t.ignored) << t.label;
    EXPECT_EQ(c.ignore_reason, t.reason) << t.label;
    EXPECT_EQ(c.expected_failure.expected, t.expected_failure) << t.label;
    EXPECT_EQ(c.expected_failure.required_fragment, t.fragment) << t.label;
  }
}

}  // namespace
}  // namespace case_runner
