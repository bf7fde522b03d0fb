#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "wrenfallow/dat/writer/archive_image.hpp"
#include "wrenfallow/dat/writer/chain_options.hpp"
#include "wrenfallow/dat/writer/directory_node.hpp"
#include "wrenfallow/dat/writer/entry.hpp"
#include "wrenfallow/dat/writer/header_fields.hpp"
#include "wrenfallow/dat/writer/location.hpp"
#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer {

// Builds an archive piece by piece: chains of stored bytes, directory nodes
// (packed automatically or by hand) and the header. Chains are placed in the
// order they were reserved, starting at the first block boundary after the
// header; places (Location) are resolved only in build(), so nodes may point
// at chains added later, at themselves, or at an ancestor.
//
// Mistakes that only show at layout time (a chain reserved but never defined,
// a node with more than 61 records, content too large to compress) are
// remembered and reported by build(). Deterministic: the same calls give the
// same bytes. Not thread-safe; build() is const and may be called repeatedly.
//
// A damaged directory, for instance a node that is its own child:
//   ArchiveBuilder builder;
//   const ChainRef root = builder.reserve_chain();
//   DirectoryNode node;
//   node.branches[0] = root;
//   node.entries.push_back(builder.add_entry(make_entry(5, {1, 2, 3})));
//   builder.define_node(root, node);
//   builder.header().root_offset = Location(root);
//   auto image = builder.build();  // image->bytes, image->offset_of(root)
class ArchiveBuilder {
 public:
  explicit ArchiveBuilder(HeaderFields header = {});

  HeaderFields& header() { return header_; }
  const HeaderFields& header() const { return header_; }

  // Lays chains out in blocks of `block_size` bytes whatever the header says,
  // for archives whose header block size is itself the fault (e.g. below 5).
  void set_layout_block_size(std::uint32_t block_size) { layout_block_size_ = block_size; }

  // A chain that is defined later; lets two nodes point at each other.
  ChainRef reserve_chain();
  // Give a reserved chain its payload or node. Defining a chain twice, or one
  // this builder did not reserve, is a mistake that build() reports.
  void define_chain(ChainRef chain, std::vector<std::uint8_t> payload, ChainOptions options = {});
  void define_node(ChainRef chain, DirectoryNode node, ChainOptions options = {});

  // A chain carrying `payload` (an empty payload still gets one block).
  ChainRef add_chain(std::vector<std::uint8_t> payload, ChainOptions options = {});
  // A chain carrying the 1716 bytes of `node`.
  ChainRef add_node(DirectoryNode node, ChainOptions options = {});
  // Stores `entry`'s bytes (compressed if asked) as a chain and returns the
  // directory record that points at it, ready for a node.
  EntryRecord add_entry(const Entry& entry);
  // Packs `records` into a tree of nodes holding at most 61 records each, in
  // ascending id order (stable for equal ids), the way a sound archive's
  // directory looks: a node with k records has k + 1 children, all leaves at
  // the same depth. Returns the root node; an empty list gives one empty
  // leaf. Node chains use `node_chain`; `placement` says where in the file
  // the nodes go.
  enum class NodePlacement : std::uint8_t {
    WalkOrder,  // root first, then depth-first: the order a reader walks them
    Shuffled,   // a fixed pseudo-random order: nodes far from the ones read before
  };
  ChainRef add_directory(std::vector<EntryRecord> records, const ChainOptions& node_chain = {},
                         NodePlacement placement = NodePlacement::WalkOrder);

  // Lays out every chain, resolves every place and returns the file. Fails
  // on the mistakes listed above, a layout block size below 5, or a file that
  // would reach 4 GiB.
  std::expected<ArchiveImage, WriteError> build() const;

 private:
  struct ChainDefinition {
    std::variant<std::monostate, std::vector<std::uint8_t>, DirectoryNode> content;  // monostate: reserved only
    ChainOptions options;
  };

  HeaderFields header_;
  std::optional<std::uint32_t> layout_block_size_;
  std::vector<ChainDefinition> chains_;
  std::optional<WriteError> first_error_;

  void remember(WriteError error);
  void define(ChainRef chain, ChainDefinition definition);
};

}  // namespace wrenfallow::dat::writer
