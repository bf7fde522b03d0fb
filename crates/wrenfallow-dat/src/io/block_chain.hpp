#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/block_link.hpp"
#include "wrenfallow/dat/error.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {

class ReadWindow;

// Reading the payload of block chains: each block holds a 4-byte little-endian
// link to the next block (0 for the last) and block_size - 4 payload bytes;
// the last block gives all the bytes still missing, read on contiguously.
// Thread-safe: only positioned reads, no shared state.

// How many of the `remaining` payload bytes still missing a block whose link
// is `link` gives: all of them for the chain's last block (link 0), read on
// past its end when need be, otherwise at most block_size - 4 (block_size must
// then be at least 4).
constexpr std::uint64_t block_payload(std::uint32_t link, std::uint32_t block_size, std::uint64_t remaining) {
  return link == 0 ? remaining : std::min<std::uint64_t>(remaining, std::uint64_t{block_size} - format::kBlockLinkSize);
}

// Bytes past `size` that a buffer should have for read_chain_into to read a
// contiguous chain in place (a few per block; 0 for block sizes of 4 or less).
std::size_t chain_read_slack(std::uint32_t block_size, std::uint64_t size);

// Fills the first `size` bytes of `buffer` (which must hold at least that
// many) with the chain's first `size` payload bytes, read through a
// read-ahead window; bytes after them are scratch. Adjacent blocks are read
// many at a time when the buffer has chain_read_slack spare bytes, otherwise
// block by block.
// Errors: Io for a failed read; Corruption for a linked block with block_size
// below 4, a block whose payload would start beyond 4 GiB, a loop of
// payload-less blocks, or a size larger than the file that the chain could
// only deliver by reading blocks more than once.
DatResult<void> read_chain_into(const ReadWindow& file, std::uint32_t block_size, std::uint32_t offset,
                                std::uint64_t size, std::span<std::uint8_t> buffer);

// The chain's first `size` payload bytes in a new buffer, straight from the
// file, with the same errors as read_chain_into. A size larger than the file
// is refused before anything is allocated; while reading, a scratch buffer
// of at most 384 KiB and one block (and no more than the chain's bytes in the
// file) is used besides the result. With `blocks`, each block whose link was taken in is appended
// to it, in chain order, also on failure.
DatResult<std::vector<std::uint8_t>> read_chain(const PositionedFile& file, std::uint32_t block_size,
                                                std::uint32_t offset, std::uint32_t size,
                                                std::vector<std::uint32_t>* blocks = nullptr);

}  // namespace wrenfallow::dat
