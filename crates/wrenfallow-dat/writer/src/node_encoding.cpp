#include "node_encoding.hpp"

#include <string>

#include "le_bytes.hpp"

namespace wrenfallow::dat::writer::detail {

std::expected<std::vector<std::uint8_t>, WriteError> encode_node(const DirectoryNode& node,
                                                                 const ResolveLocation& resolve) {
  if (node.entries.size() > kNodeEntrySlots) {
    return std::unexpected(WriteError{"a directory node stores at most 61 entry records, not " +
                                      std::to_string(node.entries.size())});
  }
  std::vector<std::uint8_t> out;
  out.reserve(kNodeSize);
  for (const Location& branch : node.branches) {
    auto value = resolve(branch);
    if (!value) return std::unexpected(value.error());
    append_u32_le(out, *value);
  }
  append_u32_le(out, node.entry_count.value_or(static_cast<std::uint32_t>(node.entries.size())));
  for (const EntryRecord& record : node.entries) {
    auto offset = resolve(record.offset);
    if (!offset) return std::unexpected(offset.error());
    for (std::uint32_t field : {record.bit_flags, record.id, *offset, record.size, record.timestamp, record.version}) {
      append_u32_le(out, field);
    }
  }
  out.resize(kNodeSize, 0);
  return out;
}

}  // namespace wrenfallow::dat::writer::detail
