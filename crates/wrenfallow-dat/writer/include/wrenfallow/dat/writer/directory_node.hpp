#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "wrenfallow/dat/writer/location.hpp"

namespace wrenfallow::dat::writer {

inline constexpr std::uint32_t kNodeBranches = 62;
inline constexpr std::uint32_t kNodeEntrySlots = 61;
inline constexpr std::uint32_t kEntryRecordSize = 24;
// 62 branch offsets, the entry count, then room for 61 entry records.
inline constexpr std::uint32_t kNodeSize = kNodeBranches * 4 + 4 + kNodeEntrySlots * kEntryRecordSize;

// One directory entry as stored in a node: six little-endian 32-bit fields in
// this order. `offset` is usually the ChainRef of the entry's stored bytes.
// Plain value type.
struct EntryRecord {
  std::uint32_t bit_flags = 0;  // bit 0: the stored bytes are compressed
  std::uint32_t id = 0;
  Location offset;
  std::uint32_t size = 0;  // stored bytes, before decompression
  std::uint32_t timestamp = 0;
  std::uint32_t version = 0;
};

// A directory node built by hand, for trees the automatic packer never makes:
// any branch values (children, garbage in unused branches, offsets into the
// middle of blocks, cycles back to an ancestor or to itself), an entry count
// that disagrees with the records stored (above 61, or fewer than stored).
// At most 61 records fit in a node; building fails with more. Unused record
// slots are written as zero bytes. Plain value type.
struct DirectoryNode {
  std::array<Location, kNodeBranches> branches{};
  // Unset: entries.size().
  std::optional<std::uint32_t> entry_count;
  std::vector<EntryRecord> entries;
};

}  // namespace wrenfallow::dat::writer
