/*
 * Records each time a block is met as one 64-bit value, with the block in the high half and the
 * owner in the low half. Because of this layout, a plain sort groups meetings by block, and within
 * a block orders them by ascending owner. add_chain and absorb only append and mark the ledger
 * unsorted. shared_blocks and distinct_blocks sort at most once between appends, then scan
 * neighbouring values.
 */
#include "block_ledger.hpp"

#include <algorithm>
#include <utility>

namespace archive_tool {
namespace {

constexpr std::uint32_t block_of(std::uint64_t meeting) { return static_cast<std::uint32_t>(meeting >> 32); }
constexpr std::uint32_t owner_of(std::uint64_t meeting) { return static_cast<std::uint32_t>(meeting); }

}  // namespace

void BlockLedger::add_chain(std::uint32_t owner, std::span<const std::uint32_t> blocks) {
  for (const std::uint32_t block : blocks) meetings_.push_back((std::uint64_t{block} << 32) | owner);
  // An empty span appends nothing, so the existing order still holds.
  if (!blocks.empty()) sorted_ = false;
}

void BlockLedger::absorb(BlockLedger&& other) {
  BlockLedger taken = std::move(other);
  if (taken.meetings_.empty()) return;
  if (meetings_.empty()) {
    meetings_ = std::move(taken.meetings_);
  } else {
    meetings_.insert(meetings_.end(), taken.meetings_.begin(), taken.meetings_.end());
  }
  sorted_ = false;
}

void BlockLedger::sort_once() {
  if (!sorted_) std::ranges::sort(meetings_);
  sorted_ = true;
}

std::vector<BlockLedger::SharedBlock> BlockLedger::shared_blocks() {
  sort_once();
  std::vector<SharedBlock> shared;
  std::size_t group = 0;
  // group marks the first meeting of the current block, which after sorting holds its lowest
  // owner. For example, block 7 met by owners 3, 3 and 5 yields (7,3,3) and (7,3,5).
  for (std::size_t i = 1; i < meetings_.size(); ++i) {
    if (block_of(meetings_[i]) != block_of(meetings_[group])) {
      group = i;
      continue;
    }
    shared.push_back({block_of(meetings_[i]), owner_of(meetings_[group]), owner_of(meetings_[i])});
  }
  return shared;
}

std::uint64_t BlockLedger::distinct_blocks() {
  sort_once();
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < meetings_.size(); ++i) {
    // After sorting, equal blocks sit next to each other, so each change of block from the
    // previous value starts a new distinct block.
    if (i == 0 || block_of(meetings_[i]) != block_of(meetings_[i - 1])) ++count;
  }
  return count;
}

}  // namespace archive_tool
