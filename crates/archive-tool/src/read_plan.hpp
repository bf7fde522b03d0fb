#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace archive_tool {

// One block chain to read: where it starts, how many payload bytes it has,
// and the number its reader knows it by.
struct PlannedChain {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t owner = 0;
};

// A stretch of the file read with one positioned read, and the chains
// (chains[first, first + count) of the plan) expected to lie in it.
struct RegionRead {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::size_t first = 0;
  std::size_t count = 0;
};

// How to read many chains with few reads: the chains in file order, cut into
// regions. Each chain belongs to exactly one region.
struct ReadPlan {
  std::vector<PlannedChain> chains;
  std::vector<RegionRead> regions;
  std::uint64_t longest_region = 0;
};

// Sorts `chains` by offset and groups neighbours into regions of at most
// `region_bytes`, each region covering the bytes its chains would take in if
// their blocks followed one another (clipped to `file_length`). A chain that
// alone is longer gets a region of its own, as long as the chain. A chain
// that cannot lie in the file at all (an offset past its end, more bytes than
// it has, blocks of `block_size` 4 or less) adds nothing to its region's
// length; its reader must fall back to reading it block by block. Pure.
ReadPlan plan_reads(std::vector<PlannedChain> chains, std::uint32_t block_size, std::uint64_t file_length,
                    std::uint64_t region_bytes);

}  // namespace archive_tool
