#include "wrenfallow/dat/lib.hpp"

#include <boost/unordered/unordered_flat_set.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "io/block_chain.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/io/file_source.hpp"
#include "wrenfallow/dat/io/little_endian.hpp"
#include "wrenfallow/dat/io/record_reader.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"

// The archive: its header, its directory tree and the block chains that hold
// entries. The fixed-layout records (DatHeader, DatFileEntry) are declared
// below as field tables; the line each field is declared on is the line its
// context frame reports when the field cannot be read, so those tables must
// stay where they are (the static_asserts after each table hold them there).

namespace wrenfallow::dat {
namespace {

// The label context frames give for the records declared in this file.
constexpr std::string_view kSourceLabel = "crates/wrenfallow-dat/src/lib";

// A directory node is the first 1716 bytes of a block chain, laid out as
//   offset 0    62 x u32   branches: absolute offsets of child nodes, 0 for none
//   offset 248  u32        entry_count
//   offset 252  61 x 24    room for 61 DatFileEntry records, the first
//                          entry_count of them in use
// Bytes beyond the entries in use are not read.
constexpr std::size_t kBranchCount = 62;
constexpr std::size_t kEntryCapacity = 61;
constexpr std::size_t kEntryBytes = 24;
constexpr std::size_t kEntryCountAt = kBranchCount * 4;
constexpr std::size_t kEntriesAt = kEntryCountAt + 4;
constexpr std::size_t kNodeBytes = kEntriesAt + kEntryCapacity * kEntryBytes;
static_assert(kNodeBytes == 1716);

constexpr std::size_t kVersionStringLength = 16;

// A read-only view of a directory node's bytes (kNodeBytes of them).
class NodeView {
 public:
  explicit NodeView(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

  std::uint32_t branch(std::size_t index) const noexcept {
    return little_endian::load_u32(bytes_.data() + 4 * index);
  }
  std::uint32_t entry_count() const noexcept { return little_endian::load_u32(bytes_.data() + kEntryCountAt); }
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

// Defined after the records' field tables.
std::expected<DatHeader, ReadError> read_header(FileSource& source);
std::expected<DatFileEntry, ReadError> read_entry(ByteCursor& source);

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
  auto header = read_header(source);
  if (!header) return std::unexpected(DatError(std::move(header.error())));

  DatDatabase database(std::move(*header), std::move(*file));
  if (auto loaded = database.read_directory(); !loaded) return std::unexpected(std::move(loaded.error()));
  return database;
}

// Walks the directory tree from the root in pre-order: a node's entries go
// into the map before its children are visited, children in branch order,
// each subtree finished before the next, so of repeated ids the one read last
// stays. The walk keeps its own stack of steps (a node's children pushed in
// reverse after a step that marks leaving it), so no tree is deep enough to
// exhaust the call stack. Two guards keep a hostile directory finite: a branch
// leading back to a node still being read (an ancestor, or the node itself) is
// refused, and so is a walk that reads more nodes than the file could hold
// side by side (counted once a node has been read, so that a node past the
// end of the file still fails as a read), which bounds its time and memory.
DatResult<void> DatDatabase::read_directory() {
  struct Step {
    std::uint32_t offset;
    bool leave;  // the node's subtree is done
  };
  const std::uint64_t node_limit = file_.length() / kNodeBytes;
  std::uint64_t nodes_read = 0;
  boost::unordered_flat_set<std::uint32_t> being_read;  // the nodes from the root to the one being read
  std::vector<Step> steps;
  std::vector<std::uint32_t> children;
  std::vector<std::uint8_t> node(kNodeBytes + chain_read_slack(header_.block_size, kNodeBytes));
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
    if (auto read = read_node(step.offset, node, children); !read) return read;
    node_offsets_.push_back(step.offset);
    if (++nodes_read > node_limit) {
      return std::unexpected(DatError::corruption(fmt::format(
          "directory has more than the {} nodes a file of {} bytes can hold", node_limit, file_.length())));
    }
    being_read.insert(step.offset);
    steps.push_back({step.offset, true});
    for (std::size_t i = children.size(); i > 0; --i) steps.push_back({children[i - 1], false});
  }
  return {};
}

// Reads the node at `offset` (the first kNodeBytes of its block chain) into
// `node`, adds its entries to the map (a repeated id replaces the earlier
// entry) and lists its children in branch order, zeros skipped. An entry count
// above 61 fails on the 62nd entry, which starts at the end of the node's
// bytes; the entries already added then go with the rest of the failed open.
DatResult<void> DatDatabase::read_node(std::uint32_t offset, std::vector<std::uint8_t>& node,
                                       std::vector<std::uint32_t>& children) {
  if (auto read = read_chain_into(file_, header_.block_size, offset, kNodeBytes, node); !read) return read;

  const NodeView view(std::span<const std::uint8_t>(node.data(), kNodeBytes));
  ByteCursor entries = view.entries();
  for (std::uint32_t i = 0; i < view.entry_count(); ++i) {
    auto entry = read_entry(entries);
    if (!entry) return std::unexpected(DatError(std::move(entry.error())));
    files_.insert_or_assign(entry->id, *entry);
  }

  children.clear();
  if (view.is_leaf()) return {};
  for (std::size_t i = 0; i < view.child_branch_count(); ++i) {
    if (view.branch(i) != 0) children.push_back(view.branch(i));
  }
  return {};
}

namespace {

// The archive header, read at kDatHeaderOffset, in stored order.
constexpr RecordDecl<DatHeader, 17> kDatHeaderRecord{"DatHeader", kSourceLabel, {
    u32_field("magic", &DatHeader::magic),
    u32_field("block_size", &DatHeader::block_size),
    u32_field("file_size", &DatHeader::file_size),
    u32_field("dataset", &DatHeader::dataset),
    u32_field("subset", &DatHeader::subset),
    u32_field("free_head", &DatHeader::free_head),
    u32_field("free_tail", &DatHeader::free_tail),
    u32_field("free_count", &DatHeader::free_count),
    u32_field("root_offset", &DatHeader::root_offset),
    u32_field("new_lru", &DatHeader::new_lru),
    u32_field("old_lru", &DatHeader::old_lru),
    u32_field("use_lru", &DatHeader::use_lru),
    u32_field("master_map_id", &DatHeader::master_map_id),
    u32_field("engine_version", &DatHeader::engine_version),
    u32_field("game_version", &DatHeader::game_version),
    // version_string: exactly kVersionStringLength (16) raw bytes.
    byte_string_field("version_string", &DatHeader::version_string, kVersionStringLength),
    u32_field("version_minor", &DatHeader::version_minor),
}};
static_assert(kDatHeaderRecord.fields.front().line == 176 && kDatHeaderRecord.fields.back().line == 193);

// Reads the header from a source standing at kDatHeaderOffset. No value is
// checked: any signature, block size or version is accepted here, and only
// dat_kind and the directory walk give some of them a meaning.
std::expected<DatHeader, ReadError> read_header(FileSource& source) {
  return read_record<kDatHeaderRecord>(source);
}

}  // namespace

// The signature alone decides Unknown; only then do the block size and the
// dataset number tell the portal and cell archives apart from local ones.
DatKind DatHeader::dat_kind() const noexcept {
  if (magic != kDatSignature) return DatKind::Unknown;
  switch (block_size) {
    case 256: return dataset == 2 ? DatKind::Cell : DatKind::Local;
    case 1024: return dataset == 1 ? DatKind::Portal : DatKind::Local;
    default: return DatKind::Local;
  }
}

namespace {

// A directory entry, as stored in a node: six little-endian u32 values, 24
// bytes.
constexpr RecordDecl<DatFileEntry, 6> kDatFileEntryRecord{"DatFileEntry", kSourceLabel, {
    u32_field("bit_flags", &DatFileEntry::bit_flags),
    u32_field("id", &DatFileEntry::id),
    u32_field("offset", &DatFileEntry::offset),
    u32_field("size", &DatFileEntry::size),
    u32_field("timestamp", &DatFileEntry::timestamp),
    u32_field("version", &DatFileEntry::version),
}};
static_assert(kDatFileEntryRecord.fields.front().line == 222 && kDatFileEntryRecord.fields.back().line == 227);
static_assert(stored_size(kDatHeaderRecord) == 80 && stored_size(kDatFileEntryRecord) == kEntryBytes);

std::expected<DatFileEntry, ReadError> read_entry(ByteCursor& source) {
  return read_record<kDatFileEntryRecord>(source);
}

}  // namespace

DatResult<std::vector<std::uint8_t>> DatDatabase::get_file(std::uint32_t id) const {
  const auto found = files_.find(id);
  if (found == files_.end()) return std::unexpected(DatError::not_found(id));
  const DatFileEntry& entry = found->second;

  auto data = read_file_data(entry.offset, entry.size);
  if (!data || !entry.is_compressed()) return data;
  return decompress_lrs(*data);
}

DatResult<std::vector<std::uint8_t>> DatDatabase::read_file_data(std::uint32_t offset,
                                                                 std::uint32_t size) const {
  return read_chain(file_, header_.block_size, offset, size);
}

DatResult<std::vector<std::uint8_t>> DatDatabase::read_file_data(std::uint32_t offset, std::uint32_t size,
                                                                 std::vector<std::uint32_t>& block_offsets) const {
  return read_chain(file_, header_.block_size, offset, size, &block_offsets);
}

}  // namespace wrenfallow::dat
