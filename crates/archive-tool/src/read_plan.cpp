#include "read_plan.hpp"

#include <algorithm>

namespace archive_tool {
namespace {

constexpr std::uint64_t kLinkBytes = 4;

// The end of the bytes a chain takes in when its blocks follow one another:
// every block but the last whole, then the last one's link and payload. 0 for
// a chain that takes in nothing or cannot lie in the file.
std::uint64_t contiguous_end(const PlannedChain& chain, std::uint32_t block_size, std::uint64_t file_length) {
  if (chain.size == 0 || block_size <= kLinkBytes || chain.size > file_length || chain.offset >= file_length) {
    return 0;
  }
  const std::uint64_t payload_per_block = block_size - kLinkBytes;
  const std::uint64_t whole_blocks = (chain.size - 1) / payload_per_block;
  const std::uint64_t end =
      chain.offset + whole_blocks * block_size + kLinkBytes + (chain.size - whole_blocks * payload_per_block);
  return std::min(end, file_length);
}

}  // namespace

ReadPlan plan_reads(std::vector<PlannedChain> chains, std::uint32_t block_size, std::uint64_t file_length,
                    std::uint64_t region_bytes) {
  std::ranges::sort(chains, [](const PlannedChain& a, const PlannedChain& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.owner < b.owner;
  });
  ReadPlan plan;
  plan.chains = std::move(chains);
  RegionRead region;
  std::uint64_t region_end = 0;
  const auto close_region = [&] {
    if (region.count == 0) return;
    region.length = region_end - region.start;
    plan.longest_region = std::max(plan.longest_region, region.length);
    plan.regions.push_back(region);
  };
  for (std::size_t index = 0; index < plan.chains.size(); ++index) {
    const PlannedChain& chain = plan.chains[index];
    const std::uint64_t end = contiguous_end(chain, block_size, file_length);
    if (region.count > 0 && std::max(region_end, end) - region.start <= region_bytes) {
      region_end = std::max(region_end, end);
      ++region.count;
      continue;
    }
    close_region();
    region = RegionRead{chain.offset, 0, index, 1};
    region_end = std::max<std::uint64_t>(chain.offset, end);
  }
  close_region();
  return plan;
}

}  // namespace archive_tool
