#include "wrenfallow/dat/io/chain_in_region.hpp"

#include <cstring>

#include "format/block_link.hpp"
#include "io/block_chain.hpp"

namespace wrenfallow::dat {
namespace {

constexpr std::uint64_t kLinkSize = format::kBlockLinkSize;
// Payload must start at an offset a 32-bit link could name.
constexpr std::uint64_t kLargestPayloadStart = 0xFFFF'FFFF;

}  // namespace

std::optional<std::span<const std::uint8_t>> take_chain_from_region(const FileRegion& region,
                                                                    std::uint32_t block_size, std::uint32_t offset,
                                                                    std::uint32_t size,
                                                                    std::vector<std::uint8_t>& scratch,
                                                                    std::vector<std::uint32_t>& block_offsets) {
  block_offsets.clear();
  // A chain that repeats blocks can deliver more bytes than the region holds,
  // and past the file's length a read refuses it; leave those to the file.
  if (size > region.bytes.size()) return std::nullopt;
  if (size == 0) return std::span<const std::uint8_t>();
  // Blocks that carry no payload are the file reader's to judge.
  if (block_size <= kLinkSize) return std::nullopt;

  const std::uint64_t region_end = region.start + region.bytes.size();
  std::uint64_t current = offset;
  std::uint64_t filled = 0;
  // Each block adds at least one byte, so the walk ends within `size` steps.
  while (filled < size) {
    if (current < region.start || current + kLinkSize > region_end) return std::nullopt;
    const std::uint8_t* const block = region.bytes.data() + (current - region.start);
    const std::uint32_t link = format::load_block_link(block);
    block_offsets.push_back(static_cast<std::uint32_t>(current));
    const std::uint64_t payload_at = current + kLinkSize;
    if (payload_at > kLargestPayloadStart) return std::nullopt;
    const std::uint64_t piece = block_payload(link, block_size, size - filled);
    if (payload_at + piece > region_end) return std::nullopt;
    if (piece == size) return std::span<const std::uint8_t>(block + kLinkSize, size);
    if (scratch.size() < size) scratch.resize(size);
    std::memcpy(scratch.data() + filled, block + kLinkSize, static_cast<std::size_t>(piece));
    filled += piece;
    current = link;
  }
  return std::span<const std::uint8_t>(scratch.data(), size);
}

}  // namespace wrenfallow::dat
