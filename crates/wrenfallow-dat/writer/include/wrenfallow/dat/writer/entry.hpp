#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "wrenfallow/dat/writer/chain_options.hpp"

namespace wrenfallow::dat::writer {

// One archive entry as a test or tool describes it: an id, its content, and
// whether to store it compressed. Optional fields override what the writer
// would otherwise record, so damaged directory entries are described here too.
// Plain value type.
struct Entry {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> content;
  // Store `content` compressed (a 32-bit content length, then the token
  // stream) and set bit 0 of the flags; otherwise store it unchanged.
  bool compressed = false;
  std::uint32_t timestamp = 0;
  std::uint32_t version = 0;
  // Unset: 1 when compressed, else 0. Set it to store, say, a hand-made token
  // stream (compressed = false, bit_flags = 1) or flags with other bits set.
  std::optional<std::uint32_t> bit_flags;
  // Unset: the number of stored bytes. A larger value makes a reader run past
  // the chain's payload (see ChainOptions::last_link).
  std::optional<std::uint32_t> size;
  ChainOptions chain;
};

// The common case: `content` under `id`, compressed or not, all else default.
// (Spelled out because GCC 12 warns about designated initializers that leave
// fields out.)
inline Entry make_entry(std::uint32_t id, std::vector<std::uint8_t> content, bool compressed = false) {
  Entry entry;
  entry.id = id;
  entry.content = std::move(content);
  entry.compressed = compressed;
  return entry;
}

}  // namespace wrenfallow::dat::writer
