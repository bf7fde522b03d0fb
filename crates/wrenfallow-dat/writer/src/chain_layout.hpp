#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "wrenfallow/dat/writer/chain_options.hpp"
#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer::detail {

// One block of a chain before placement: which payload bytes it carries and
// how many block slots it covers (more than one only for a last block whose
// payload runs on past its end).
struct PlannedBlock {
  std::uint64_t payload_begin = 0;
  std::uint64_t payload_length = 0;
  std::uint64_t slots = 1;
};

// What placing a chain needs to know about it.
struct ChainShape {
  std::uint64_t payload_size = 0;
  BlockOrder order = BlockOrder::Ascending;
  std::optional<std::uint32_t> max_blocks;
};

// A run of block slots that belongs to no chain, filled with kFillerByte.
struct FillerRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
inline constexpr std::uint8_t kFillerByte = 0xEE;

// Where every chain's blocks go, chain by chain, and how long the file is.
struct FileLayout {
  std::vector<std::vector<PlannedBlock>> plans;
  std::vector<std::vector<std::uint64_t>> offsets;  // per chain, in chain order
  std::vector<FillerRange> fillers;
  std::uint64_t file_length = 0;
};

// Places `chains` in order from the first block boundary after the header,
// cutting each payload into blocks of `block_size` - 4 bytes (or into at most
// max_blocks blocks, the last holding the rest). `block_size` must be at
// least 5 and max_blocks, if set, at least 1. Fails when the file would reach
// 4 GiB.
std::expected<FileLayout, WriteError> lay_out(const std::vector<ChainShape>& chains, std::uint32_t block_size);

// Writes one placed chain into `file`: each block's link (the next block's
// offset, or `last_link` in the last block) and its share of `payload`.
void write_blocks(std::span<const std::uint8_t> payload, const std::vector<PlannedBlock>& plan,
                  const std::vector<std::uint64_t>& offsets, std::uint32_t last_link, std::vector<std::uint8_t>& file);

}  // namespace wrenfallow::dat::writer::detail
