/*
 * Works out where each chain of linked blocks goes in the output file, then writes the blocks
 * there. lay_out starts at the first block boundary after the header and takes the chains in
 * order. For each chain, plan_blocks cuts the payload into per-block shares, and place_blocks
 * appends those blocks (and, for scattered chains, filler blocks) to the shared FileLayout,
 * growing its file_length. write_blocks later takes one chain's plan and offsets and writes each
 * link and payload share into a file buffer that is already at least file_length long.
 */
#include "chain_layout.hpp"

#include <algorithm>
#include <limits>

#include "format/block_link.hpp"
#include "format/header.hpp"

namespace wrenfallow::dat::writer::detail {
namespace {

// Offsets and links are written as 32-bit values, so no placed byte may lie past this length.
constexpr std::uint64_t kMaxFileLength = std::numeric_limits<std::uint32_t>::max();

// Rounds up, for example ceil_div(30, 12) is 3.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::vector<PlannedBlock> plan_blocks(const ChainShape& chain, std::uint32_t block_size) {
  // Each block gives up its first kBlockLinkSize bytes to the link, so only the rest carries
  // payload.
  const std::uint64_t per_block = block_size - format::kBlockLinkSize;
  // An empty chain still owns one block, so its offset names real bytes.
  std::uint64_t count = std::max<std::uint64_t>(1, ceil_div(chain.payload_size, per_block));
  // With max_blocks set, the last block takes whatever the earlier full blocks leave.
  if (chain.max_blocks) count = std::min<std::uint64_t>(count, *chain.max_blocks);

  std::vector<PlannedBlock> blocks;
  blocks.reserve(count);
  // Every block but the last is full.
  for (std::uint64_t i = 0; i + 1 < count; ++i) blocks.push_back({i * per_block, per_block, 1});
  const std::uint64_t last_begin = (count - 1) * per_block;
  const std::uint64_t last_length = chain.payload_size - last_begin;
  // With block_size 16 and a 4-byte link, a 30-byte payload gives blocks at 0, 12 and 24, and the
  // last holds 6 bytes in 1 slot. With max_blocks 1, the single block holds all 30 bytes and needs
  // ceil(34 / 16) = 3 slots.
  blocks.push_back({last_begin, last_length, std::max<std::uint64_t>(1, ceil_div(format::kBlockLinkSize + last_length, block_size))});
  return blocks;
}

// Ascending: each block right after the previous one. Scattered: the last
// block first, a filler block between neighbours, so links point backwards.
std::vector<std::uint64_t> place_blocks(const std::vector<PlannedBlock>& blocks, BlockOrder order,
                                        std::uint32_t block_size, FileLayout& layout) {
  std::vector<std::uint64_t> offsets(blocks.size());
  const auto place = [&](std::size_t i) {
    offsets[i] = layout.file_length;
    layout.file_length += blocks[i].slots * block_size;
  };
  if (order == BlockOrder::Ascending) {
    for (std::size_t i = 0; i < blocks.size(); ++i) place(i);
    return offsets;
  }
  for (std::size_t i = blocks.size(); i-- > 0;) {
    place(i);
    if (i > 0) {
      // The filler takes one slot after the block just placed, so the next, earlier block lands
      // one slot further on.
      layout.fillers.push_back({layout.file_length, block_size});
      layout.file_length += block_size;
    }
  }
  return offsets;
}

}  // namespace

std::expected<FileLayout, WriteError> lay_out(const std::vector<ChainShape>& chains, std::uint32_t block_size) {
  FileLayout layout;
  // The header region is rounded up to a whole number of blocks, so every block offset is a
  // multiple of block_size.
  layout.file_length = ceil_div(kDatHeaderOffset + format::kHeaderSize, block_size) * block_size;
  for (const ChainShape& chain : chains) {
    layout.plans.push_back(plan_blocks(chain, block_size));
    layout.offsets.push_back(place_blocks(layout.plans.back(), chain.order, block_size, layout));
    // The length is checked after each chain, so any chain that crosses the limit stops the whole
    // layout.
    if (layout.file_length > kMaxFileLength) return std::unexpected(WriteError{"the archive would reach 4 GiB"});
  }
  return layout;
}

void write_blocks(std::span<const std::uint8_t> payload, const std::vector<PlannedBlock>& plan,
                  const std::vector<std::uint64_t>& offsets, std::uint32_t last_link, std::vector<std::uint8_t>& file) {
  for (std::size_t b = 0; b < plan.size(); ++b) {
    std::uint8_t* at = file.data() + offsets[b];
    const bool last = b + 1 == plan.size();
    // The cast cannot truncate, because lay_out rejects any layout whose length passes the 32-bit
    // maximum.
    format::store_block_link(at, last ? last_link : static_cast<std::uint32_t>(offsets[b + 1]));
    const auto from = payload.subspan(plan[b].payload_begin, plan[b].payload_length);
    // A multi-slot last block is copied as one run that crosses slot boundaries.
    std::ranges::copy(from, at + format::kBlockLinkSize);
  }
}

}  // namespace wrenfallow::dat::writer::detail
