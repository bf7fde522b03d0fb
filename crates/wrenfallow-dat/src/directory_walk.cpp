#include <boost/unordered/unordered_flat_set.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "file_map_builder.hpp"
#include "format/block_link.hpp"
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

namespace {

// How far ahead nodes that lie together are read at once.
constexpr std::size_t kNodeWindowBytes = std::size_t{128} << 10;
// Nodes of at most 61 entries: bounds the entries of the nodes a walk may read.
constexpr std::uint64_t kMostEntriesPerNode = 61;
// A node is read in place only when its branches and entry count lie in its
// first block's payload.
constexpr std::uint32_t kSmallestInPlaceBlock = format::kEntriesAt + format::kBlockLinkSize;

// Entries are copied as they are stored: six little-endian u32 values.
static_assert(sizeof(DatFileEntry) == format::kEntryBytes && std::is_trivially_copyable_v<DatFileEntry>);

// The kNodeBytes of a node, as pieces of payload of `piece` bytes each, the
// first at `first`, the next `stride` bytes on: the blocks of a chain where it
// lies in the read-ahead window, or one piece where it was copied out.
class NodeBytes {
 public:
  NodeBytes(const std::uint8_t* first, std::size_t piece, std::size_t stride) noexcept
      : first_(first), piece_(piece), stride_(stride) {}

  // The branches and the entry count, which lie in the first piece.
  format::NodeView head() const noexcept { return format::NodeView(std::span(first_, format::kEntriesAt)); }

  // The first `count` entries, as stored, into `out`.
  void copy_entries(std::size_t count, DatFileEntry* out) const noexcept {
    void* const room = out;
    auto* to = static_cast<std::uint8_t*>(room);
    std::size_t from = format::kEntriesAt;
    std::size_t left = count * format::kEntryBytes;
    while (left > 0) {
      const std::size_t in_piece = from % piece_;
      const std::size_t take = std::min(left, piece_ - in_piece);
      std::memcpy(to, first_ + from / piece_ * stride_ + in_piece, take);
      to += take;
      from += take;
      left -= take;
    }
    if constexpr (std::endian::native != std::endian::little) {
      for (std::size_t i = 0; i < count; ++i) {
        for (std::uint32_t* field : {&out[i].bit_flags, &out[i].id, &out[i].offset, &out[i].size,
                                     &out[i].timestamp, &out[i].version}) {
          *field = std::byteswap(*field);
        }
      }
    }
  }

 private:
  const std::uint8_t* first_;
  std::size_t piece_;
  std::size_t stride_;
};

// The node at `offset` where it lies in the window, when the window holds
// its whole chain in blocks that follow each other, each link but the last
// leading to the next: then the chain read would give exactly these bytes,
// without an error. Otherwise nothing.
std::optional<NodeBytes> node_in_window(const ReadWindow& window, std::uint32_t block_size, std::uint32_t offset) {
  if (block_size < kSmallestInPlaceBlock) return std::nullopt;
  const std::size_t piece = block_size - format::kBlockLinkSize;
  const std::size_t blocks = (kNodeBytes + piece - 1) / piece;
  // As the chain reader, only chains whose payload 32-bit links can name.
  if (std::uint64_t{offset} + std::uint64_t{blocks} * block_size > (std::uint64_t{1} << 32)) return std::nullopt;
  const std::size_t span = (blocks - 1) * block_size + format::kBlockLinkSize + (kNodeBytes - (blocks - 1) * piece);
  const std::uint8_t* const chain = window.bytes_at(offset, span);
  if (chain == nullptr) return std::nullopt;
  for (std::size_t k = 0; k + 1 < blocks; ++k) {
    if (format::load_block_link(chain + k * block_size) != offset + (k + 1) * block_size) return std::nullopt;
  }
  return NodeBytes(chain + format::kBlockLinkSize, piece, block_size);
}

// Reads the node at `offset` (the first kNodeBytes of its block chain): in
// place when the window holds it, otherwise into `node`.
DatResult<NodeBytes> read_node(ReadWindow& window, std::uint32_t block_size, std::uint32_t offset,
                               std::vector<std::uint8_t>& node) {
  window.expect_chain_at(offset, node.size());
  if (auto in_place = node_in_window(window, block_size, offset)) return *in_place;
  if (auto read = read_chain_into(window, block_size, offset, kNodeBytes, node); !read) {
    return std::unexpected(std::move(read.error()));
  }
  return NodeBytes(node.data(), kNodeBytes, kNodeBytes);
}

// Takes the node's entries into `collected`, a leaf's placed at once, an
// inner node's held to go between its children, and lists in `branches` the
// first entry count + 1 branches of an inner node (none for a leaf), zeros
// included. An entry count above 61 fails on the 62nd entry, which starts at
// the end of the node's bytes, as reading it there does.
DatResult<void> take_entries(const NodeBytes& node, FileMapBuilder& collected, std::vector<std::uint32_t>& branches) {
  branches.clear();
  const format::NodeView head = node.head();
  const std::uint32_t count = head.entry_count();
  if (count > format::kEntryCapacity) {
    ByteCursor past_the_node(std::span<const std::uint8_t>{});
    return std::unexpected(DatError(std::move(format::read_entry(past_the_node).error())));
  }
  if (head.is_leaf()) {
    collected.add_many(count, [&node, count](DatFileEntry* room) { node.copy_entries(count, room); });
    return {};
  }
  std::array<DatFileEntry, format::kEntryCapacity> held;
  node.copy_entries(count, held.data());
  collected.hold(std::span(held.data(), count));
  for (std::size_t i = 0; i < head.child_branch_count(); ++i) branches.push_back(head.branch(i));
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
// taken before its children are visited, children in branch order, each
// subtree finished before the next; the map is built from them once the walk
// is done, and of repeated ids the one read last stays. An inner node's
// entries are placed between the subtrees they separate, so that a sound
// tree's entries arrive in ascending order and need no sort. The walk keeps
// its own stack of steps (a node's children pushed in reverse, with a step
// that places a held entry between each two, after a step that marks leaving
// it), so no tree is deep enough to exhaust the call stack. Two guards keep a
// hostile directory finite: a branch leading back to a node still being read
// (an ancestor, or the node itself) is refused, and so is a walk that reads
// more nodes than the file could hold side by side (counted once a node has
// been read, so that a node past the end of the file still fails as a read),
// which bounds its time and its memory (at most 61 entries of 24 bytes per
// node read, so under the file's own length). Nodes that lie together in the
// file are read through a window of several at once, and their entries
// copied straight from it.
DatResult<void> DatDatabase::read_directory() {
  enum class Do : std::uint8_t { Visit, PlaceHeld, Leave };
  struct Step {
    std::uint32_t offset;
    Do what;
  };
  const std::uint64_t node_limit = file_.length() / kNodeBytes;
  std::uint64_t nodes_read = 0;
  // The nodes on the path from the root to the node being read.
  boost::unordered_flat_set<std::uint32_t> being_read;
  std::vector<Step> steps;
  std::vector<std::uint32_t> branches;
  std::vector<std::uint8_t> node(kNodeBytes + chain_read_slack(header_.block_size, kNodeBytes));
  FileMapBuilder collected(static_cast<std::size_t>((node_limit + 1) * kMostEntriesPerNode));
  ReadWindow window(file_, kNodeWindowBytes);
  if (header_.root_offset != 0) steps.push_back({header_.root_offset, Do::Visit});

  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.what == Do::Leave) {
      being_read.erase(step.offset);
      continue;
    }
    if (step.what == Do::PlaceHeld) {
      collected.place_held();
      continue;
    }
    if (being_read.contains(step.offset)) {
      return std::unexpected(DatError::corruption(fmt::format(
          "directory node at offset {} is its own ancestor: the directory loops", step.offset)));
    }
    auto bytes = read_node(window, header_.block_size, step.offset, node);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (auto taken = take_entries(*bytes, collected, branches); !taken) return taken;
    if (++nodes_read > node_limit) {
      return std::unexpected(DatError::corruption(fmt::format(
          "directory has more than the {} nodes a file of {} bytes can hold", node_limit, file_.length())));
    }
    being_read.insert(step.offset);
    node_offsets_.push_back(step.offset);
    steps.push_back({step.offset, Do::Leave});
    // Run in reverse: branch 0's subtree, a held entry, branch 1's, ...
    for (std::size_t i = branches.size(); i-- > 0;) {
      if (branches[i] != 0) steps.push_back({branches[i], Do::Visit});
      if (i > 0) steps.push_back({0, Do::PlaceHeld});
    }
  }
  files_ = collected.build();
  return {};
}

}  // namespace wrenfallow::dat
