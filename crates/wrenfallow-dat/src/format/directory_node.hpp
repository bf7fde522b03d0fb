#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/directory_entry.hpp"
#include "format/little_endian.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/lib.hpp"

// A directory node is the first 1716 bytes of a block chain, laid out as
//   offset 0    62 x u32   branches: absolute offsets of child nodes, 0 for none
//   offset 248  u32        entry_count
//   offset 252  61 x 24    room for 61 DatFileEntry records, the first
//                          entry_count of them in use
// Bytes beyond the entries in use are not read.
namespace wrenfallow::dat::format {

inline constexpr std::size_t kBranchCount = 62;
inline constexpr std::size_t kEntryCapacity = 61;
inline constexpr std::size_t kEntryCountAt = kBranchCount * 4;
inline constexpr std::size_t kEntriesAt = kEntryCountAt + 4;
inline constexpr std::size_t kNodeBytes = kEntriesAt + kEntryCapacity * kEntryBytes;
static_assert(kNodeBytes == 1716);

// A read-only view of a directory node's bytes (kNodeBytes of them; the
// branches and the entry count need only the first kEntriesAt, entries()
// needs them all).
class NodeView {
 public:
  explicit NodeView(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::uint32_t branch(std::size_t index) const noexcept { return load_u32(bytes_.data() + 4 * index); }
  std::uint32_t entry_count() const noexcept { return load_u32(bytes_.data() + kEntryCountAt); }
  // A node whose first branch is 0 is a leaf, whatever its other branches hold.
  bool is_leaf() const noexcept { return branch(0) == 0; }
  // How many leading branches lead to children: entry_count + 1, all 62 when
  // the node is full. Meaningful only once the entries have been read, which
  // fails for a count above 61.
  std::size_t child_branch_count() const noexcept {
    return std::min<std::size_t>(std::size_t{entry_count()} + 1, kBranchCount);
  }
  // A cursor at the first entry record.
  ByteCursor entries() const noexcept {
    ByteCursor cursor(bytes_);
    cursor.set_position(kEntriesAt);
    return cursor;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The kNodeBytes of a node: `branches`, `entry_count` as given (it may
// disagree with the entries stored), then `entries` (at most kEntryCapacity
// of them; the caller checks) and zeros in the unused slots.
inline std::vector<std::uint8_t> encode_node(const std::array<std::uint32_t, kBranchCount>& branches,
                                             std::uint32_t entry_count, std::span<const DatFileEntry> entries) {
  std::vector<std::uint8_t> out(kNodeBytes, 0);
  for (std::size_t i = 0; i < kBranchCount; ++i) store_u32(out.data() + 4 * i, branches[i]);
  store_u32(out.data() + kEntryCountAt, entry_count);
  for (std::size_t i = 0; i < entries.size(); ++i) store_entry(out.data() + kEntriesAt + i * kEntryBytes, entries[i]);
  return out;
}

}  // namespace wrenfallow::dat::format
