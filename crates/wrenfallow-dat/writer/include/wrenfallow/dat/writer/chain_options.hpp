#pragma once

#include <cstdint>
#include <optional>

#include "wrenfallow/dat/writer/location.hpp"

namespace wrenfallow::dat::writer {

// How a chain's blocks are ordered in the file.
enum class BlockOrder : std::uint8_t {
  // Each block directly after the previous one; every link points forward.
  Ascending,
  // Blocks in reverse file order with one unused block of 0xEE filler between
  // neighbours, so every link points backwards over foreign bytes.
  Scattered,
};

// How one chain (an entry's stored bytes or a directory node) is laid out and,
// for corruption fixtures, damaged. The defaults give a sound chain:
// ascending blocks, each carrying block_size - 4 payload bytes, last link 0.
// Plain value type.
struct ChainOptions {
  BlockOrder order = BlockOrder::Ascending;
  // At most this many linked blocks (at least 1): the last one, whose link is
  // `last_link`, then holds all remaining payload contiguously, running on
  // past its block's end into the following block slots.
  std::optional<std::uint32_t> max_blocks;
  // The link written into the chain's last block. 0 ends a sound chain. A
  // nonzero value after an exact fit is garbage a reader must not follow;
  // together with an entry size larger than the payload it sends a reader to
  // that place (Location::end_of_file() for a link past the end of file, the
  // chain's own ChainRef for a cycle).
  Location last_link;
};

}  // namespace wrenfallow::dat::writer
