// Packing a flat list of directory records into a tree of nodes.
#include <algorithm>
#include <cstdint>
#include <span>

#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace wrenfallow::dat::writer {
namespace {

// Records a tree of `height` levels can hold: a full node has 61 records and
// 62 children.
std::uint64_t capacity(std::uint32_t height) {
  std::uint64_t records = format::kEntryCapacity;
  for (std::uint32_t level = 1; level < height; ++level) {
    records = format::kEntryCapacity + format::kBranchCount * records;
  }
  return records;
}

std::uint32_t height_for(std::uint64_t records) {
  std::uint32_t height = 1;
  while (capacity(height) < records) ++height;
  return height;
}

}  // namespace

ChainRef ArchiveBuilder::add_directory(std::vector<EntryRecord> records, const ChainOptions& node_chain) {
  std::ranges::stable_sort(records, [](const EntryRecord& a, const EntryRecord& b) { return a.id < b.id; });

  // Each node is reserved before its children, so nodes are laid out root
  // first, depth-first, like the walk that reads them.
  // NOLINTNEXTLINE(misc-no-recursion): as deep as the tree is high, at most 6 levels for 2^32 records
  const auto pack = [&](const auto& self, std::span<const EntryRecord> part, std::uint32_t height) -> ChainRef {
    const ChainRef node_ref = reserve_chain();
    DirectoryNode node;
    if (height == 1) {
      node.entries.assign(part.begin(), part.end());
      define_node(node_ref, std::move(node), node_chain);
      return node_ref;
    }
    // Fewest children that can hold `part` with one separating record
    // between neighbours; the rest shared out evenly.
    const std::uint64_t child_capacity = capacity(height - 1);
    const std::uint64_t children = std::max<std::uint64_t>(1, (part.size() + 1 + child_capacity) / (child_capacity + 1));
    const std::uint64_t below = part.size() - (children - 1);
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < children; ++i) {
      const std::size_t share = below / children + (i < below % children ? 1 : 0);
      node.branches[i] = self(self, part.subspan(pos, share), height - 1);
      pos += share;
      if (i + 1 < children) node.entries.push_back(part[pos++]);
    }
    define_node(node_ref, std::move(node), node_chain);
    return node_ref;
  };
  return pack(pack, records, height_for(records.size()));
}

}  // namespace wrenfallow::dat::writer
