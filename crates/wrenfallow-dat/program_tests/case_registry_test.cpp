// The four cases exactly as the runner is handed them: names, attributes,
// source positions and bodies, in order.

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "common/motion_command_names.hpp"
#include "dual_did_mapper_parity.hpp"

namespace {

namespace motion = common::motion_command_names::tests;

// One expected registry entry: the case's name, the source label it is reported under, its start
// and end line and column, and the function the runner calls.
struct ExpectedCase {
  std::string_view name;
  std::string_view source_file;
  std::size_t start_line, start_col, end_line, end_col;
  void (*body)();
};

// Source labels are paths without an extension, compared as exact strings against each
// descriptor's source_file.
constexpr std::string_view kParity = "crates/wrenfallow-dat/tests/dual_did_mapper_parity";
constexpr std::string_view kMotion = "crates/wrenfallow-dat/tests/common/motion_command_names";

// Listed in the order CASE_REGISTRY must hold them, so that index i here matches entry i there.
const ExpectedCase kExpected[] = {
    {"all_retail_dual_did_mappers_parse", kParity, 14, 4, 14, 37,
     &all_retail_dual_did_mappers_parse},
    {"common::motion_command_names::tests::classify_known_commands", kMotion, 577, 8, 577, 31,
     &motion::classify_known_commands},
    {"common::motion_command_names::tests::lookup_known_commands", kMotion, 565, 8, 565, 29,
     &motion::lookup_known_commands},
    {"common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search", kMotion,
     551, 8, 551, 50, &motion::table_is_strictly_sorted_for_binary_search},
};

TEST(CaseRegistry, HoldsTheFourCasesInOrder) {
  // ASSERT stops the test on a count mismatch, so the loop below never indexes kExpected past its
  // end.
  ASSERT_EQ(CASE_REGISTRY.size(), std::size(kExpected));
  for (std::size_t i = 0; i < CASE_REGISTRY.size(); ++i) {
    const case_runner::CaseDescriptor& actual = CASE_REGISTRY[i];
    const ExpectedCase& expected = kExpected[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.source_file, expected.source_file);
    EXPECT_EQ(actual.start_line, expected.start_line);
    EXPECT_EQ(actual.start_col, expected.start_col);
    EXPECT_EQ(actual.end_line, expected.end_line);
    EXPECT_EQ(actual.end_col, expected.end_col);
    // Function pointers are compared, so each case must point at the very function listed above.
    EXPECT_EQ(actual.body, expected.body);
  }
}

// Every case must run (not ignored, with no ignore reason), must be expected to pass, and must be
// an Integration case.
TEST(CaseRegistry, EveryCaseIsARunnableIntegrationCase) {
  for (const case_runner::CaseDescriptor& c : CASE_REGISTRY) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.ignored);
    EXPECT_EQ(c.ignore_reason, std::nullopt);
    EXPECT_FALSE(c.expected_failure.expected);
    EXPECT_EQ(c.expected_failure.required_fragment, std::nullopt);
    EXPECT_EQ(c.case_type, case_runner::CaseType::Integration);
  }
}

// Strict less-than, so a duplicate name fails as surely as an out-of-order one; a registry of zero
// or one case passes.
TEST(CaseRegistry, NamesAscendInByteOrder) {
  for (std::size_t i = 0; i + 1 < CASE_REGISTRY.size(); ++i) {
    EXPECT_LT(CASE_REGISTRY[i].name, CASE_REGISTRY[i + 1].name);
  }
}

}  // namespace
