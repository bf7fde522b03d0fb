// Packing a flat list of directory records into a tree of nodes.
#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>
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

ChainRef ArchiveBuilder::add_directory(std::vector<EntryRecord> records, const ChainOptions& node_chain,
                                       NodePlacement placement) {
  std::ranges::stable_sort(records, [](const EntryRecord& a, const EntryRecord& b) { return a.id < b.id; });

  // Chains are laid out in the order they are reserved. In walk order each
  // node is reserved before its children, so nodes are laid out root first,
  // depth-first, like the walk that reads them. Shuffled, a first pass that
  // defines nothing counts the nodes, their chains are reserved together and
  // handed out in a shuffled order.
  std::vector<ChainRef> refs;
  std::size_t handed_out = 0;
  bool counting = placement == NodePlacement::Shuffled;
  const auto next_ref = [&] {
    if (placement == NodePlacement::WalkOrder) return reserve_chain();
    if (counting) return ChainRef{static_cast<std::uint32_t>(handed_out++)};
    return refs[handed_out++];
  };
  const auto define = [&](ChainRef ref, DirectoryNode node) {
    if (!counting) define_node(ref, std::move(node), node_chain);
  };
  // NOLINTNEXTLINE(misc-no-recursion): as deep as the tree is high, at most 6 levels for 2^32 records
  const auto pack = [&](const auto& self, std::span<const EntryRecord> part, std::uint32_t height) -> ChainRef {
    const ChainRef node_ref = next_ref();
    DirectoryNode node;
    if (height == 1) {
      node.entries.assign(part.begin(), part.end());
      define(node_ref, std::move(node));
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
    define(node_ref, std::move(node));
    return node_ref;
  };
  const std::uint32_t height = height_for(records.size());
  if (counting) {
    (void)pack(pack, records, height);
    for (std::size_t i = 0; i < handed_out; ++i) refs.push_back(reserve_chain());
    // Fisher-Yates with a fixed seed, drawn by hand so that every standard
    // library gives the same file.
    std::mt19937 random(0x5EED);
    for (std::size_t i = refs.size(); i > 1; --i) std::swap(refs[i - 1], refs[random() % i]);
    counting = false;
    handed_out = 0;
  }
  return pack(pack, records, height);
}

}  // namespace wrenfallow::dat::writer
