#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace archive_tool {

// Which chain each block of an archive was met in, to find blocks that two
// chains share. Owners are numbers the caller gives (an entry's position, a
// directory node's position). Memory: eight bytes per block met.
class BlockLedger {
 public:
  // Notes that `owner`'s chain passed through each of `blocks`.
  void add_chain(std::uint32_t owner, std::span<const std::uint32_t> blocks);

  // Takes over every block `other` noted.
  void absorb(BlockLedger&& other);

  // A block met more than once: in the chains of two owners, or twice in
  // one owner's chain (first == second).
  struct SharedBlock {
    std::uint32_t block = 0;
    std::uint32_t first = 0;   // the lowest owner that has the block
    std::uint32_t second = 0;  // another meeting of it
    friend bool operator==(const SharedBlock&, const SharedBlock&) = default;
  };

  // Every block met more than once, ascending by block: one item for each
  // meeting after the first, paired with the first owner. Sorts the ledger.
  std::vector<SharedBlock> shared_blocks();

  // How many different blocks were met. Sorts the ledger.
  std::uint64_t distinct_blocks();

 private:
  void sort_once();

  std::vector<std::uint64_t> meetings_;  // block << 32 | owner
  bool sorted_ = true;
};

}  // namespace archive_tool
