// Grouping chains into pieces of the file read at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_plan.hpp"

namespace archive_tool {
namespace {

struct Piece {
  std::uint64_t start;
  std::uint64_t length;
  std::vector<std::uint32_t> owners;
  friend bool operator==(const Piece&, const Piece&) = default;
};

struct PlanCase {
  std::string name;
  std::vector<PlannedChain> chains;  // offset, size, owner
  std::vector<Piece> pieces;
};

class ReadPlanCases : public testing::TestWithParam<PlanCase> {};

// Blocks of 1024 bytes (1020 of payload), a 64 KiB file, pieces of at most 4 KiB.
TEST_P(ReadPlanCases, GroupsNeighboursInFileOrder) {
  const ReadPlan plan = plan_reads(GetParam().chains, 1024, 65536, 4096);
  std::vector<Piece> pieces;
  std::uint64_t longest = 0;
  for (const RegionRead& region : plan.regions) {
    Piece piece{region.start, region.length, {}};
    for (std::size_t i = region.first; i < region.first + region.count; ++i) piece.owners.push_back(plan.chains[i].owner);
    pieces.push_back(piece);
    longest = std::max(longest, region.length);
  }
  EXPECT_EQ(pieces, GetParam().pieces);
  EXPECT_EQ(plan.longest_region, longest);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadPlanCases,
    testing::Values(
        PlanCase{"nothing", {}, {}},
        // Sorted by offset; one block each, so each takes its link and payload.
        PlanCase{"neighbours_share_a_piece", {{2048, 100, 0}, {1024, 1020, 1}, {3072, 1, 2}}, {{1024, 2053, {1, 0, 2}}}},
        // Exactly 4 KiB fit; the fifth chain would end past them.
        PlanCase{"a_full_piece_starts_another",
                 {{1024, 1020, 0}, {2048, 1020, 1}, {3072, 1020, 2}, {4096, 1020, 3}, {5120, 1, 4}},
                 {{1024, 4096, {0, 1, 2, 3}}, {5120, 5, {4}}}},
        // 5000 bytes take five blocks (and five links): a piece of its own, as long as the chain.
        PlanCase{"a_long_chain_alone", {{1024, 5000, 0}, {7168, 10, 1}}, {{1024, 5020, {0}}, {7168, 14, {1}}}},
        // Chains that cannot lie in the file (or take in nothing) add nothing
        // to the length of their piece, wherever they start.
        PlanCase{"impossible_chains_add_nothing",
                 {{1024, 100, 0}, {1024, 70000, 1}, {2048, 0, 2}, {70000, 10, 3}},
                 {{1024, 104, {0, 1, 2, 3}}}},
        PlanCase{"a_piece_may_start_with_one", {{70000, 10, 0}}, {{70000, 0, {0}}}},
        // The last block is cut at the end of the file.
        PlanCase{"clipped_at_the_end_of_the_file", {{64512, 2000, 0}}, {{64512, 1024, {0}}}},
        // The same offset twice: both in one piece, by owner.
        PlanCase{"same_offset_twice", {{1024, 10, 5}, {1024, 10, 4}}, {{1024, 14, {4, 5}}}}),
    [](const auto& info) { return info.param.name; });

TEST(ReadPlan, BlocksWithoutPayloadAddNothing) {
  const ReadPlan plan = plan_reads({{1024, 100, 0}}, 4, 65536, 4096);
  ASSERT_EQ(plan.regions.size(), 1U);
  EXPECT_EQ(plan.regions[0].length, 0U);
}

}  // namespace
}  // namespace archive_tool
