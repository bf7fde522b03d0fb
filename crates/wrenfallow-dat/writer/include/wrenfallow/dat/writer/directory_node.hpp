#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/directory_node.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/location.hpp"

namespace wrenfallow::dat::writer {

// One directory entry as stored in a node: the reader's DatFileEntry, whose
// offset is a place resolved once the layout is known (it hides
// DatFileEntry's own, which is not written); usually the ChainRef of the
// entry's stored bytes. Plain value type.
struct EntryRecord : DatFileEntry {
  Location offset;
};

// A directory node built by hand, for trees the automatic packer never makes:
// any branch values (children, garbage in unused branches, offsets into the
// middle of blocks, cycles back to an ancestor or to itself), an entry count
// that disagrees with the records stored (above 61, or fewer than stored).
// At most 61 records fit in a node; building fails with more. Unused record
// slots are written as zero bytes. Plain value type.
struct DirectoryNode {
  std::array<Location, format::kBranchCount> branches{};
  // Unset: entries.size().
  std::optional<std::uint32_t> entry_count;
  std::vector<EntryRecord> entries;
};

}  // namespace wrenfallow::dat::writer
