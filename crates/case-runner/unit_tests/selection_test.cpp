/*
 * Checks how select_cases narrows a fixed registry under RunSettings: name filters, skip lists,
 * exact matching, dropping expected failures, and the three ways of handling ignored cases. A
 * table of rows pairs each settings value with the kept names, in registry order, and the count
 * reported as filtered_out. Each result goes through describe, so a comparison also catches an
 * ignored mark that was kept or cleared wrongly. Separate tests cover an empty registry and
 * matching done on bytes.
 */
#include "selection/selection.hpp"

#include "case_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace case_runner::detail {
namespace {

using testing::ignored;
using testing::must_fail;
using testing::test_case;

// Five cases, two of them ignored and one expected to fail; in every row the number of kept names
// plus filtered_out equals five.
const CaseDescriptor kRegistry[] = {
    test_case("alpha::one"),
    ignored(test_case("alpha::two")),
    must_fail(test_case("beta::one")),
    ignored(test_case("beta::three"), "slow"),
    test_case("gamma"),
};

// A kept case as "name" or "name (ignored)" when it still carries the mark.
std::vector<std::string> describe(const Selection& s) {
  std::vector<std::string> out;
  out.reserve(s.cases.size());
  for (const CaseDescriptor& c : s.cases) {
    out.push_back(std::string(c.name) + (c.ignored ? " (ignored)" : ""));
  }
  return out;
}

// One table entry; what labels the row in failure output.
struct Row {
  const char* what;
  RunSettings settings;
  std::vector<std::string> kept;
  std::size_t filtered_out;
};

// Starts from default RunSettings and applies the row's lambda, so each row sets only the fields
// it names; captureless lambdas convert to this function pointer.
RunSettings with(void (*change)(RunSettings&)) {
  RunSettings s;
  change(s);
  return s;
}

TEST(SelectCases, FiltersSkipsExclusionAndIgnoredHandling) {
  // Example for "skip applies after filters": the filter "beta" keeps beta::one and beta::three,
  // then the skip "three" drops the second, leaving one kept and four filtered out.
  const Row rows[] = {
      {"no filters keeps all, marks untouched", {},
       {"alpha::one", "alpha::two (ignored)", "beta::one", "beta::three (ignored)", "gamma"}, 0},
      {"substring filter", with([](RunSettings& s) { s.filters = {"one"}; }),
       {"alpha::one", "beta::one"}, 3},
      {"any of several filters", with([](RunSettings& s) { s.filters = {"gamma", "two"}; }),
       {"alpha::two (ignored)", "gamma"}, 3},
      {"matching is case-sensitive", with([](RunSettings& s) { s.filters = {"ALPHA"}; }), {}, 5},
      {"exact needs the whole name",
       with([](RunSettings& s) { s.filters = {"one"}; s.exact = true; }), {}, 5},
      {"exact whole name",
       with([](RunSettings& s) { s.filters = {"beta::one"}; s.exact = true; }), {"beta::one"}, 4},
      {"empty filter matches every name", with([](RunSettings& s) { s.filters = {""}; }),
       {"alpha::one", "alpha::two (ignored)", "beta::one", "beta::three (ignored)", "gamma"}, 0},
      {"skip by substring", with([](RunSettings& s) { s.skip = {"alpha", "gamma"}; }),
       {"beta::one", "beta::three (ignored)"}, 3},
      {"skip applies after filters",
       with([](RunSettings& s) { s.filters = {"beta"}; s.skip = {"three"}; }), {"beta::one"}, 4},
      {"exact applies to skip too",
       with([](RunSettings& s) { s.skip = {"alpha"}; s.exact = true; }),
       {"alpha::one", "alpha::two (ignored)", "beta::one", "beta::three (ignored)", "gamma"}, 0},
      {"exact skip of a whole name",
       with([](RunSettings& s) { s.skip = {"gamma"}; s.exact = true; }),
       {"alpha::one", "alpha::two (ignored)", "beta::one", "beta::three (ignored)"}, 1},
      {"exclude expected failures",
       with([](RunSettings& s) { s.exclude_expected_failures = true; }),
       {"alpha::one", "alpha::two (ignored)", "beta::three (ignored)", "gamma"}, 1},
      {"include ignored clears the marks",
       with([](RunSettings& s) { s.ignored = IgnoredHandling::All; }),
       {"alpha::one", "alpha::two", "beta::one", "beta::three", "gamma"}, 0},
      {"ignored only keeps ignored cases, unmarked",
       with([](RunSettings& s) { s.ignored = IgnoredHandling::IgnoredOnly; }),
       {"alpha::two", "beta::three"}, 3},
      {"ignored only after filters",
       with([](RunSettings& s) { s.ignored = IgnoredHandling::IgnoredOnly; s.filters = {"beta"}; }),
       {"beta::three"}, 4},
  };
  for (const Row& row : rows) {
    const Selection s = select_cases(kRegistry, row.settings);
    // Streaming what after each expectation shows which row failed.
    EXPECT_EQ(describe(s), row.kept) << row.what;
    EXPECT_EQ(s.filtered_out, row.filtered_out) << row.what;
  }
}

TEST(SelectCases, EmptyRegistrySelectsNothing) {
  // An empty registry yields no cases and nothing counted as filtered out.
  const Selection s = select_cases({}, RunSettings{});
  EXPECT_TRUE(s.cases.empty());
  EXPECT_EQ(s.filtered_out, 0u);
}

TEST(SelectCases, MatchingComparesBytesNotCharacters) {
  // "é" as two bytes; a filter holding only its first byte still matches.
  const CaseDescriptor registry[] = {test_case("caf\xC3\xA9")};
  RunSettings s;
  s.filters = {"caf\xC3"};
  // The filter ends partway through a two-byte sequence, so it is not valid UTF-8 on its own, yet
  // it still counts as a match.
  EXPECT_EQ(select_cases(registry, s).cases.size(), 1u);
}

}  // namespace
}  // namespace case_runner::detail
