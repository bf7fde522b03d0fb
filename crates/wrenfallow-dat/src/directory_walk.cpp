#include <boost/unordered/unordered_flat_set.hpp>
#include <fmt/format.h>

#include <cstddef>
#include <span>
#include <utility>

#include "file_map_builder.hpp"
#include "format/directory_entry.hpp"
#include "format/directory_node.hpp"
#include "format/header.hpp"
#include "io/block_chain.hpp"
#include "io/file_source.hpp"
#include "io/read_window.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/lib.hpp"

// Opening an archive: its header, then the walk of its directory tree.

namespace wrenfallow::dat {

using format::kNodeBytes;
using format::NodeView;

namespace {

// How far ahead nodes that lie together are read at once.
constexpr std::size_t kNodeWindowBytes = std::size_t{128} << 10;
// Nodes of at most 61 entries: bounds the entries of the nodes a walk may read.
constexpr std::uint64_t kMostEntriesPerNode = 61;

// Reads the node at `offset` (the first kNodeBytes of its block chain) into
// `node`, adds its entries to `collected` and lists its children in branch
// order, zeros skipped. An entry count above 61 fails on the 62nd entry,
// which starts at the end of the node's bytes; the entries already added then
// go with the rest of the failed open.
DatResult<void> read_node(ReadWindow& file, std::uint32_t block_size, std::uint32_t offset,
                          std::vector<std::uint8_t>& node, std::vector<std::uint32_t>& children,
                          FileMapBuilder& collected) {
  file.expect_chain_at(offset, node.size());
  if (auto read = read_chain_into(file, block_size, offset, kNodeBytes, node); !read) return read;

  const NodeView view(std::span<const std::uint8_t>(node.data(), kNodeBytes));
  ByteCursor entries = view.entries();
  const bool leaf = view.is_leaf();
  for (std::uint32_t i = 0; i < view.entry_count(); ++i) {
    auto entry = format::read_entry(entries);
    if (!entry) return std::unexpected(DatError(std::move(entry.error())));
    if (leaf) {
      collected.add(*entry);
    } else {
      collected.add_inner(*entry);
    }
  }

  children.clear();
  if (leaf) return {};
  for (std::size_t i = 0; i < view.child_branch_count(); ++i) {
    if (view.branch(i) != 0) children.push_back(view.branch(i));
  }
  return {};
}

}  // namespace

DatDatabase::DatDatabase(DatHeader header, PositionedFile file)
    : header_(std::move(header)), file_(std::move(file)) {}

DatResult<DatDatabase> DatDatabase::open(const std::filesystem::path& path) {
  auto file = PositionedFile::open_read_only(path);
  if (!file) return std::unexpected(DatError::path_error(path, std::move(file.error())));

  // The header is read through a source with a position of its own at the
  // header's offset: the file's shared position is never moved, so there is
  // no seek that could fail.
  FileSource source(*file, kDatHeaderOffset);
  auto header = format::read_header(source);
  if (!header) return std::unexpected(DatError(std::move(header.error())));

  DatDatabase database(std::move(*header), std::move(*file));
  if (auto loaded = database.read_directory(); !loaded) return std::unexpected(std::move(loaded.error()));
  return database;
}

// Walks the directory tree from the root in pre-order: a node's entries are
// collected before its children are visited, children in branch order, each
// subtree finished before the next; the map is built from them once the walk
// is done, and of repeated ids the one read last stays. The walk keeps its
// own stack of steps (a node's children pushed in reverse after a step that
// marks leaving it), so no tree is deep enough to exhaust the call stack. Two
// guards keep a hostile directory finite: a branch leading back to a node still
// being read (an ancestor, or the node itself) is refused, and so is a walk
// that reads more nodes than the file could hold side by side (counted once a
// node has been read, so that a node past the end of the file still fails as a
// read), which bounds its time and its memory (at most 61 entries of 24 bytes
// per node read, so under the file's own length). Nodes that lie together in
// the file are read through a window of several at once.
DatResult<void> DatDatabase::read_directory() {
  struct Step {
    std::uint32_t offset;
    bool leave;  // the node's subtree is done
  };
  const std::uint64_t node_limit = file_.length() / kNodeBytes;
  std::uint64_t nodes_read = 0;
  // The nodes on the path from the root to the node being read.
  boost::unordered_flat_set<std::uint32_t> being_read;
  std::vector<Step> steps;
  std::vector<std::uint32_t> children;
  std::vector<std::uint8_t> node(kNodeBytes + chain_read_slack(header_.block_size, kNodeBytes));
  FileMapBuilder collected(static_cast<std::size_t>((node_limit + 1) * kMostEntriesPerNode));
  ReadWindow window(file_, kNodeWindowBytes);
  if (header_.root_offset != 0) steps.push_back({header_.root_offset, false});

  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.leave) {
      being_read.erase(step.offset);
      continue;
    }
    if (being_read.contains(step.offset)) {
      return std::unexpected(DatError::corruption(fmt::format(
          "directory node at offset {} is its own ancestor: the directory loops", step.offset)));
    }
    if (auto read = read_node(window, header_.block_size, step.offset, node, children, collected); !read) return read;
    if (++nodes_read > node_limit) {
      return std::unexpected(DatError::corruption(fmt::format(
          "directory has more than the {} nodes a file of {} bytes can hold", node_limit, file_.length())));
    }
    being_read.insert(step.offset);
    node_offsets_.push_back(step.offset);
    steps.push_back({step.offset, true});
    for (std::size_t i = children.size(); i > 0; --i) steps.push_back({children[i - 1], false});
  }
  files_ = collected.build();
  return {};
}

}  // namespace wrenfallow::dat
