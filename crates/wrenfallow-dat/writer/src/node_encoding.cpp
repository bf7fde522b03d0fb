#include "node_encoding.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "format/directory_node.hpp"

namespace wrenfallow::dat::writer::detail {

std::expected<std::vector<std::uint8_t>, WriteError> encode_node(const DirectoryNode& node,
                                                                 const ResolveLocation& resolve) {
  // The count is checked before any location is resolved, so oversized nodes fail without calling
  // `resolve`.
  if (node.entries.size() > format::kEntryCapacity) {
    return std::unexpected(WriteError{"a directory node stores at most 61 entry records, not " +
                                      std::to_string(node.entries.size())});
  }
  // Every branch slot is resolved, including those the packer left at their default value.
  std::array<std::uint32_t, format::kBranchCount> branches{};
  for (std::size_t i = 0; i < branches.size(); ++i) {
    auto value = resolve(node.branches[i]);
    if (!value) return std::unexpected(value.error());
    branches[i] = *value;
  }
  std::vector<DatFileEntry> entries;
  entries.reserve(node.entries.size());
  for (const EntryRecord& record : node.entries) {
    auto offset = resolve(record.offset);
    if (!offset) return std::unexpected(offset.error());
    // The record's DatFileEntry part is copied, and only its offset is replaced with the resolved
    // number.
    DatFileEntry& entry = entries.emplace_back(static_cast<const DatFileEntry&>(record));
    entry.offset = *offset;
  }
  // An explicit entry_count is written as given, even when it differs from the number of records
  // stored; otherwise the record count is used.
  return format::encode_node(branches, node.entry_count.value_or(static_cast<std::uint32_t>(entries.size())),
                             entries);
}

}  // namespace wrenfallow::dat::writer::detail
