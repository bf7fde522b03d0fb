// Finding blocks that two chains share.
#include <gtest/gtest.h>

#include <vector>

#include "block_ledger.hpp"

namespace archive_tool {
namespace {

using Shared = BlockLedger::SharedBlock;

TEST(BlockLedger, DisjointChainsShareNothing) {
  BlockLedger ledger;
  ledger.add_chain(0, std::vector<std::uint32_t>{3072, 1024});
  ledger.add_chain(1, std::vector<std::uint32_t>{2048});
  // An empty chain adds no blocks, so only the three offsets 3072, 1024 and 2048 count as
  // distinct.
  ledger.add_chain(2, std::vector<std::uint32_t>{});
  EXPECT_TRUE(ledger.shared_blocks().empty());
  EXPECT_EQ(ledger.distinct_blocks(), 3U);
}

TEST(BlockLedger, ReportsEachMeetingAfterTheFirstAscendingByBlock) {
  BlockLedger ledger;
  ledger.add_chain(2, std::vector<std::uint32_t>{4096, 1024});
  ledger.add_chain(0, std::vector<std::uint32_t>{1024});
  ledger.add_chain(5, std::vector<std::uint32_t>{1024, 2048});
  ledger.add_chain(1, std::vector<std::uint32_t>{4096});
  // Block 1024 is reached by owners 2, 0 and 5, yet both reports name 0 first. Each other owner is
  // paired with the lowest one, whatever the order the chains were added in. Reports are ordered
  // by block, then by owner.
  EXPECT_EQ(ledger.shared_blocks(), (std::vector<Shared>{{1024, 0, 2}, {1024, 0, 5}, {4096, 1, 2}}));
  EXPECT_EQ(ledger.distinct_blocks(), 3U);
}

TEST(BlockLedger, ABlockTwiceInOneChainPairsTheOwnerWithItself) {
  BlockLedger ledger;
  ledger.add_chain(7, std::vector<std::uint32_t>{1024, 2048, 1024});
  // The repeated 1024 gives one pair with 7 on both sides. It is still counted once among the
  // distinct blocks, so the count is 2.
  EXPECT_EQ(ledger.shared_blocks(), (std::vector<Shared>{{1024, 7, 7}}));
  EXPECT_EQ(ledger.distinct_blocks(), 2U);
}

TEST(BlockLedger, OffsetsAtTheTopOfTheRangeKeepTheirOwners) {
  BlockLedger ledger;
  // Owner ids at the very top of the 32-bit range must come back unchanged in the report.
  ledger.add_chain(0xFFFFFFFE, std::vector<std::uint32_t>{0xFFFFFC00});
  ledger.add_chain(0xFFFFFFFF, std::vector<std::uint32_t>{0xFFFFFC00});
  EXPECT_EQ(ledger.shared_blocks(), (std::vector<Shared>{{0xFFFFFC00, 0xFFFFFFFE, 0xFFFFFFFF}}));
}

}  // namespace
}  // namespace archive_tool

namespace archive_tool {
namespace {

// Ledgers kept by separate threads are put together before the search.
TEST(BlockLedger, AbsorbedLedgersAreSearchedAsOne) {
  BlockLedger first;
  first.add_chain(0, std::vector<std::uint32_t>{1024, 2048});
  BlockLedger second;
  second.add_chain(1, std::vector<std::uint32_t>{2048});
  BlockLedger empty;
  // Absorbing moves the other ledger's chains into first, and absorbing an empty ledger adds
  // nothing. Block 2048 is then seen from owners 0 and 1.
  first.absorb(std::move(second));
  first.absorb(std::move(empty));
  EXPECT_EQ(first.shared_blocks(), (std::vector<BlockLedger::SharedBlock>{{2048, 0, 1}}));
  EXPECT_EQ(first.distinct_blocks(), 2U);
}

}  // namespace
}  // namespace archive_tool
