// The program's three motion-table cases, run outside the runner: they pass
// on the real table, and the order check names the first bad pair.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "case_runner/assert.hpp"
#include "common/motion_command_names.hpp"

namespace common::motion_command_names {
namespace {

// The failure message of `check`, or nothing when it passes.
template <typename F>
std::optional<std::string> failure_of(F&& check) {
  // Runs `check` and turns only a case_runner::CaseFailure into its message. Any other exception
  // leaves this function and fails the test through gtest itself.
  try {
    std::forward<F>(check)();
  } catch (const case_runner::CaseFailure& failure) {
    return failure.message;
  }
  return std::nullopt;
}

// Each of the three checks must return without throwing a CaseFailure when it runs on the real
// table.
TEST(MotionCommandCases, PassOnTheTable) {
  EXPECT_EQ(failure_of(tests::table_is_strictly_sorted_for_binary_search), std::nullopt);
  EXPECT_EQ(failure_of(tests::lookup_known_commands), std::nullopt);
  EXPECT_EQ(failure_of(tests::classify_known_commands), std::nullopt);
}

TEST(MotionCommandCases, OrderCheckNamesTheFirstPairOutOfOrder) {
  struct Case {
    const char* label;
    std::vector<MotionCommandName> rows;
    std::optional<std::string> message;
  };
  // The equal pair fails, so the order check is strict. 0x80000000 before 0x7FFFFFFF fails, so
  // identifiers are compared unsigned. In the last case both C→B and B→D are out of order, but
  // only C, B is named, so the check stops at the first bad pair.
  const Case cases[] = {
      {"empty", {}, std::nullopt},
      {"one row", {{0x10, "Only"}}, std::nullopt},
      {"ascending", {{0x00, "A"}, {0x01, "B"}, {0x85000002, "C"}}, std::nullopt},
      {"equal identifiers",
       {{0x0A, "First"}, {0x0A, "Second"}},
       "table not strictly sorted: 0x0000000A (First) >= 0x0000000A (Second)"},
      {"descending, upper-case hex",
       {{0x27000A1B, "Big"}, {0x1A, "Small"}},
       "table not strictly sorted: 0x27000A1B (Big) >= 0x0000001A (Small)"},
      {"compared unsigned",
       {{0x80000000, "High"}, {0x7FFFFFFF, "Low"}},
       "table not strictly sorted: 0x80000000 (High) >= 0x7FFFFFFF (Low)"},
      {"first of two bad pairs",
       {{0x01, "A"}, {0x03, "C"}, {0x02, "B"}, {0x01, "D"}},
       "table not strictly sorted: 0x00000003 (C) >= 0x00000002 (B)"},
  };
  for (const Case& c : cases) {
    // All cases share one EXPECT line, so the label is what tells a failing case apart.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(failure_of([&] { assert_strictly_sorted(c.rows); }), c.message);
  }
}

}  // namespace
}  // namespace common::motion_command_names
