#pragma once

#include <cstdint>

#include "format/little_endian.hpp"

// A block of a chain: a 4-byte little-endian link to the next block (0 ends
// the chain), then block_size - 4 payload bytes.
namespace wrenfallow::dat::format {

inline constexpr std::uint32_t kBlockLinkSize = 4;

// The link stored at the start of the block at `block`.
constexpr std::uint32_t load_block_link(const std::uint8_t* block) noexcept { return load_u32(block); }

// Stores `next` as the link of the block at `block`.
constexpr void store_block_link(std::uint8_t* block, std::uint32_t next) noexcept { store_u32(block, next); }

}  // namespace wrenfallow::dat::format
