#include "selection/shuffle.hpp"

#include "case_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace case_runner::detail {
namespace {

// Expected digests and orders were computed apart from this code, with
// CPython's bytes hash (SipHash-1-3, zero keys under PYTHONHASHSEED=0)
// following the byte stream and the draw rule of the shuffle.

std::vector<CaseDescriptor> cases_named(const std::vector<std::string_view>& names) {
  std::vector<CaseDescriptor> cases;
  cases.reserve(names.size());
  for (std::string_view n : names) cases.push_back(testing::test_case(n));
  return cases;
}

std::vector<std::size_t> order_after_shuffle(const std::vector<std::string_view>& names,
                                             std::uint64_t seed) {
  auto cases = cases_named(names);
  shuffle_cases(cases, seed);
  std::vector<std::size_t> order;
  for (const CaseDescriptor& c : cases) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == c.name) order.push_back(i);
    }
  }
  return order;
}

const std::vector<std::string_view> kProgramCases = {
    "all_retail_dual_did_mappers_parse",
    "common::motion_command_names::tests::classify_known_commands",
    "common::motion_command_names::tests::lookup_known_commands",
    "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
};
const std::vector<std::string_view> kLetters = {"a", "b", "c", "d", "e", "f", "g", "h"};

TEST(CaseNamesDigest, MatchesIndependentlyComputedValues) {
  EXPECT_EQ(case_names_digest(cases_named(kProgramCases)), 0xcf0b06d151d115edu);
  EXPECT_EQ(case_names_digest({}), 0xbd60acb658c79e45u);
  EXPECT_EQ(case_names_digest(cases_named({"a"})), 0x498b87669d88bdf5u);
}

struct ShuffleCase {
  const std::vector<std::string_view>* names;
  std::uint64_t seed;
  std::vector<std::size_t> order;  // registry positions, in shuffled order
};

TEST(ShuffleCases, OrdersMatchIndependentlyComputedOrders) {
  const ShuffleCase table[] = {
      {&kProgramCases, 0, {0, 1, 2, 3}},
      {&kProgramCases, 1, {3, 2, 1, 0}},
      {&kProgramCases, 42, {3, 1, 2, 0}},
      {&kProgramCases, 18446744073709551615u, {1, 0, 3, 2}},
      {&kProgramCases, 1234567890123456789u, {1, 0, 3, 2}},
      {&kLetters, 0, {5, 2, 3, 1, 6, 0, 4, 7}},
      {&kLetters, 1, {2, 7, 3, 4, 6, 0, 5, 1}},
      {&kLetters, 42, {7, 1, 4, 5, 3, 0, 6, 2}},
      {&kLetters, 18446744073709551615u, {3, 0, 1, 6, 2, 7, 5, 4}},
      {&kLetters, 1234567890123456789u, {6, 5, 3, 1, 0, 4, 2, 7}},
  };
  for (const ShuffleCase& c : table) {
    EXPECT_EQ(order_after_shuffle(*c.names, c.seed), c.order) << "seed " << c.seed;
  }
}

// The names digest takes part in every draw, so the same seed orders a
// different selection differently: three of the letters are not simply the
// first three positions of the eight-letter order.
TEST(ShuffleCases, OrderDependsOnTheSelectedCases) {
  const std::vector<std::string_view> three(kLetters.begin(), kLetters.begin() + 3);
  const std::vector<std::vector<std::size_t>> by_seed = {
      {2, 1, 0}, {1, 2, 0}, {1, 0, 2}, {1, 0, 2}, {2, 0, 1}, {2, 0, 1}};
  for (std::uint64_t seed = 0; seed < by_seed.size(); ++seed) {
    EXPECT_EQ(order_after_shuffle(three, seed), by_seed[seed]) << "seed " << seed;
  }
}

TEST(ShuffleCases, EmptyAndSingleListsAreLeftAlone) {
  EXPECT_TRUE(order_after_shuffle({}, 7).empty());
  EXPECT_EQ(order_after_shuffle({"only"}, 7), std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace case_runner::detail
