#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_fixture.hpp"
#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat {
namespace {

using test_support::ids_and_versions;
using test_support::open_built;
using writer::ArchiveBuilder;
using writer::ChainRef;
using writer::DirectoryNode;
using writer::EntryRecord;
using writer::Location;
using IdVersions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A directory record; the walk never reads the data it points at.
EntryRecord record(std::uint32_t id, std::uint32_t version = 0) {
  EntryRecord r;
  r.id = id;
  r.offset = Location(0x100 + id);
  r.size = 10;
  r.version = version;
  return r;
}

DirectoryNode node(std::vector<EntryRecord> entries, std::vector<Location> branches = {}) {
  DirectoryNode n;
  n.entries = std::move(entries);
  for (std::size_t i = 0; i < branches.size(); ++i) n.branches[i] = branches[i];
  return n;
}

DirectoryNode leaf(std::uint32_t id, std::uint32_t version = 0) { return node({record(id, version)}); }

// A value no archive here reaches: following it as a branch fails the open.
constexpr std::uint32_t kGarbage = 0xDEADBEEF;

struct ShapeCase {
  const char* name;
  std::function<void(ArchiveBuilder&)> build;
  IdVersions expected;
};

std::vector<ShapeCase> shape_cases() {
  return {
      {"root offset 0 is an empty directory", [](ArchiveBuilder&) {}, {}},
      {"leaf with entry count 0", [](ArchiveBuilder& b) { b.header().root_offset = b.add_node(node({})); }, {}},
      {"leaf's records",
       [](ArchiveBuilder& b) { b.header().root_offset = b.add_node(node({record(3), record(1), record(2)})); },
       {{1, 0}, {2, 0}, {3, 0}}},
      {"first branch 0 makes a leaf whatever the others hold",
       [](ArchiveBuilder& b) {
         std::vector<Location> branches(62, Location(kGarbage));
         branches[0] = Location();
         branches[1] = b.add_node(leaf(9));
         b.header().root_offset = b.add_node(node({record(1)}, branches));
       },
       {{1, 0}}},
      {"non-leaf with entry count 0 visits only its first branch",
       [](ArchiveBuilder& b) {
         b.header().root_offset = b.add_node(node({}, {b.add_node(leaf(10)), b.add_node(leaf(11)), kGarbage}));
       },
       {{10, 0}}},
      {"non-leaf with entry count 3 visits branches 0 to 3 only",
       [](ArchiveBuilder& b) {
         std::vector<Location> branches(62, Location(kGarbage));
         for (std::uint32_t i = 0; i < 5; ++i) branches[i] = b.add_node(leaf(10 + i));
         b.header().root_offset = b.add_node(node({record(1), record(2), record(3)}, branches));
       },
       {{1, 0}, {2, 0}, {3, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}}},
      {"a zero among the used branches is skipped, later ones still visited",
       [](ArchiveBuilder& b) {
         b.header().root_offset = b.add_node(node(
             {record(1), record(2), record(3)},
             {b.add_node(leaf(10)), Location(), b.add_node(leaf(12)), b.add_node(leaf(13)), kGarbage}));
       },
       {{1, 0}, {2, 0}, {3, 0}, {10, 0}, {12, 0}, {13, 0}}},
      {"a full node: 61 entries and 62 children",
       [](ArchiveBuilder& b) {
         std::vector<EntryRecord> records;
         std::vector<Location> branches;
         records.reserve(61);
         branches.reserve(62);
         for (std::uint32_t i = 0; i < 61; ++i) records.push_back(record(1000 + i));
         for (std::uint32_t i = 0; i < 62; ++i) branches.emplace_back(b.add_node(leaf(2000 + i)));
         b.header().root_offset = b.add_node(node(records, branches));
       },
       [] {
         IdVersions expected;
         for (std::uint32_t i = 0; i < 61; ++i) expected.emplace_back(1000 + i, 0);
         for (std::uint32_t i = 0; i < 62; ++i) expected.emplace_back(2000 + i, 0);
         return expected;
       }()},
      {"two branches sharing one child read it twice, as any other two children",
       [](ArchiveBuilder& b) {
         const ChainRef shared = b.add_node(node({record(2, 5)}));
         b.header().root_offset = b.add_node(node({record(1)}, {shared, b.add_node(leaf(3)), shared}));
         // Of two readings of the same bytes, the later one stays: the same.
       },
       {{1, 0}, {2, 5}, {3, 0}}},
      {"repeated ids: the pre-order walk's last occurrence stays",
       [](ArchiveBuilder& b) {
         // root: 5 v1, 7 v1 | child 0: 5 v2, 7 v2 | its child: 5 v4, 6 v1 | child 1: 5 v3, 6 v2.
         // Pre-order reads child 0's whole subtree before child 1; a
         // breadth-first walk would leave 5 v4 and 6 v1 instead.
         const ChainRef grandchild = b.add_node(node({record(5, 4), record(6, 1)}));
         const ChainRef child0 = b.add_node(node({record(5, 2), record(7, 2)}, {grandchild}));
         const ChainRef child1 = b.add_node(node({record(5, 3), record(6, 2), record(8, 1), record(8, 2)}));
         b.header().root_offset = b.add_node(node({record(5, 1), record(7, 1)}, {child0, child1}));
       },
       {{5, 3}, {6, 2}, {7, 2}, {8, 2}}},
  };
}

TEST(DirectoryWalk, Shapes) {
  for (const ShapeCase& c : shape_cases()) {
    SCOPED_TRACE(c.name);
    ArchiveBuilder builder;
    c.build(builder);
    const auto db = open_built(builder);
    ASSERT_TRUE(db.has_value()) << db.error().display();
    EXPECT_EQ(ids_and_versions(*db), c.expected);
  }
}

// The nodes' offsets come back in walk order: pre-order, children in branch
// order, a node reached twice listed twice; a failed open keeps none.
TEST(DirectoryWalk, NodeOffsetsAreKeptInWalkOrder) {
  ArchiveBuilder builder;
  const ChainRef shared = builder.add_node(leaf(4));
  const ChainRef grandchild = builder.add_node(leaf(3));
  const ChainRef child0 = builder.add_node(node({record(2)}, {grandchild, shared}));
  const ChainRef child1 = builder.add_node(leaf(5));
  const ChainRef root =
      builder.add_node(node({record(1), record(6), record(7)}, {child0, Location(), child1, shared}));
  builder.header().root_offset = root;
  auto image = builder.build();
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const test_support::TempFile file(image->bytes);
  const auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  std::vector<std::uint32_t> expected;
  for (const ChainRef ref : {root, child0, grandchild, shared, child1, shared}) {
    expected.push_back(image->offset_of(ref));
  }
  const auto offsets = db->directory_node_offsets();
  EXPECT_EQ(std::vector<std::uint32_t>(offsets.begin(), offsets.end()), expected);

  ArchiveBuilder empty;
  const auto no_nodes = open_built(empty);
  ASSERT_TRUE(no_nodes.has_value());
  EXPECT_TRUE(no_nodes->directory_node_offsets().empty());
}

// How a packed tree's node chains are laid out.
struct NodeChainCase {
  const char* name;
  writer::ChainOptions options;
};

std::vector<NodeChainCase> node_chain_cases() {
  writer::ChainOptions scattered;
  scattered.order = writer::BlockOrder::Scattered;
  // One block whose link is 0: the node runs on over the next block slots,
  // links and all, which the reader takes as payload.
  writer::ChainOptions one_run;
  one_run.max_blocks = 1;
  // The last block's link is never followed: garbage there changes nothing.
  writer::ChainOptions garbage_last_link;
  garbage_last_link.last_link = Location(kGarbage);
  return {{"block after block", {}},
          {"blocks scattered backwards", scattered},
          {"one contiguous run", one_run},
          {"garbage in the last link", garbage_last_link}};
}

// A packed tree of many entries reads back whole and exactly, however its node
// chains are laid out, and whether its nodes lie in the order they are read
// (several read-ahead windows' worth, read where they lie in the window) or
// shuffled.
TEST(DirectoryWalk, PackedTreesReadBackExactly) {
  using Placement = ArchiveBuilder::NodePlacement;
  constexpr std::uint32_t kCount = 6000;
  for (const std::uint32_t block_size : {128U, 256U, 1024U}) {
    for (const NodeChainCase& chain : node_chain_cases()) {
      for (const auto placement : {Placement::WalkOrder, Placement::Shuffled}) {
        SCOPED_TRACE(::testing::Message() << block_size << ", " << chain.name
                                          << (placement == Placement::Shuffled ? ", shuffled" : ""));
        ArchiveBuilder builder;
        builder.header().block_size = block_size;
        std::vector<EntryRecord> records;
        for (std::uint32_t i = 0; i < kCount; ++i) {
          EntryRecord r = record(0x06000000 + 7 * i, i % 5);
          r.bit_flags = i % 3;
          r.size = 100 + i;
          r.offset = Location(0x400 + 16 * i);
          r.timestamp = 0x5E000000 + i;
          records.push_back(r);
        }
        builder.header().root_offset = builder.add_directory(records, chain.options, placement);
        const auto db = open_built(builder);
        ASSERT_TRUE(db.has_value()) << db.error().display();
        EXPECT_EQ(std::ranges::is_sorted(db->directory_node_offsets()), placement == Placement::WalkOrder);
        ASSERT_EQ(db->files().size(), records.size());
        for (std::uint32_t i = 0; i < kCount; ++i) {
          const DatFileEntry expected{i % 3, 0x06000000 + 7 * i, 0x400 + 16 * i, 100 + i, 0x5E000000 + i, i % 5};
          const auto found = db->files().find(expected.id);
          ASSERT_NE(found, db->files().end());
          EXPECT_EQ(found->second, expected);
        }
      }
    }
  }
}

const std::string kEntryBitFlagsFailure =
    "Binary read error: \n"
    " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
    "\n"
    " 0: \x1b[1m\x1b[1mError: failed to fill whole buffer\x1b[22m\n"
    "           \x1b[1mWhile parsing field 'bit_flags' in DatFileEntry\x1b[22m\x1b[22m\n"
    "     at crates/wrenfallow-dat/src/lib:222\n"
    "\n"
    " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n"
    "\n";

struct FailureCase {
  const char* name;
  // Builds the archive; may return the chain whose offset the message names.
  std::function<std::optional<ChainRef>(ArchiveBuilder&)> build;
  // The expected display text, given the named chain's offset.
  std::function<std::string(std::uint32_t)> display;
};

std::vector<FailureCase> failure_cases() {
  const auto no_offset = [](const std::string& text) { return [text](std::uint32_t) { return text; }; };
  const auto loop = [](std::uint32_t offset) {
    return "Corruption detected: directory node at offset " + std::to_string(offset) +
           " is its own ancestor: the directory loops";
  };
  return {
      {"entry count 62 runs past the node's room",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         DirectoryNode n = node({});
         for (std::uint32_t i = 0; i < 61; ++i) n.entries.push_back(record(i + 1));
         n.entry_count = 62;
         b.header().root_offset = b.add_node(n);
         return std::nullopt;
       },
       no_offset(kEntryBitFlagsFailure)},
      {"entry count far above 61 in a child node",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         DirectoryNode n = node({record(1)});
         n.entry_count = 0xFFFFFFFF;
         b.header().root_offset = b.add_node(node({}, {b.add_node(n)}));
         return std::nullopt;
       },
       no_offset(kEntryBitFlagsFailure)},
      {"root node past the end of the file",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         b.header().root_offset = Location::end_of_file().plus(1000);
         return std::nullopt;
       },
       no_offset("IO error: failed to fill whole buffer")},
      {"child node past the end of the file",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         b.header().root_offset = b.add_node(node({record(1)}, {b.add_node(leaf(2)), Location::end_of_file()}));
         return std::nullopt;
       },
       no_offset("IO error: failed to fill whole buffer")},
      {"node that is its own child",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         const ChainRef self = b.reserve_chain();
         b.define_node(self, node({}, {self}));
         b.header().root_offset = self;
         return self;
       },
       loop},
      {"branch leading back to an ancestor being read",
       [](ArchiveBuilder& b) -> std::optional<ChainRef> {
         const ChainRef root = b.reserve_chain();
         const ChainRef child = b.add_node(node({record(2)}, {b.add_node(leaf(3)), root}));
         b.define_node(root, node({record(1)}, {child}));
         b.header().root_offset = root;
         return root;
       },
       loop},
  };
}

TEST(DirectoryWalk, FailuresEndTheWholeOpen) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.name);
    ArchiveBuilder builder;
    const std::optional<ChainRef> named = c.build(builder);
    const auto image = builder.build();
    ASSERT_TRUE(image.has_value()) << image.error().message;
    const test_support::TempFile file(image->bytes);
    const auto db = DatDatabase::open(file.path());
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().display(), c.display(named ? image->offset_of(*named) : 0));
  }
}

// Nodes of a sound archive never share bytes, so a directory cannot have more
// nodes than the file holds 1716-byte runs. Overlapping "nodes" (offsets one
// byte apart in a run of zeros, each an empty leaf) are distinct nodes to the
// walk, but not more of them than that bound.
TEST(DirectoryWalk, MoreNodesThanTheFileCanHoldIsRefused) {
  for (const std::uint32_t children : {2U, 12U}) {
    SCOPED_TRACE(children);
    ArchiveBuilder builder;
    writer::ChainOptions one_block;
    one_block.max_blocks = 1;
    const ChainRef zeros = builder.add_chain(std::vector<std::uint8_t>(4000, 0), one_block);
    std::vector<Location> branches;
    std::vector<EntryRecord> records;
    branches.reserve(children);
    for (std::uint32_t i = 0; i < children; ++i) branches.push_back(Location(zeros).plus(4 + i));
    for (std::uint32_t i = 0; i + 1 < children; ++i) records.push_back(record(i + 1));
    builder.header().root_offset = builder.add_node(node(records, branches));
    const auto image = builder.build();
    ASSERT_TRUE(image.has_value());
    const std::size_t limit = image->bytes.size() / 1716;
    ASSERT_GT(limit, 2U);   // the root and two children fit
    ASSERT_LT(limit, 12U);  // thirteen nodes do not
    const test_support::TempFile file(image->bytes);
    const auto db = DatDatabase::open(file.path());
    if (children + 1 <= limit) {
      ASSERT_TRUE(db.has_value()) << db.error().display();
      EXPECT_EQ(db->files().size(), children - 1);
    } else {
      ASSERT_FALSE(db.has_value());
      EXPECT_EQ(db.error().display(), "Corruption detected: directory has more than the " + std::to_string(limit) +
                                          " nodes a file of " + std::to_string(image->bytes.size()) +
                                          " bytes can hold");
    }
  }
}

// Shared subtrees are read once per branch that leads to them, so thirty
// levels of nodes whose two branches share one child would take 2^30 reads;
// the walk stops once it has read more nodes than the file could hold.
TEST(DirectoryWalk, SharedSubtreesCannotMultiplyTheWorkWithoutBound) {
  constexpr std::uint32_t kLevels = 30;
  ArchiveBuilder builder;
  std::vector<ChainRef> levels;
  levels.reserve(kLevels);
  for (std::uint32_t i = 0; i < kLevels; ++i) levels.push_back(builder.reserve_chain());
  for (std::uint32_t i = 0; i + 1 < kLevels; ++i) {
    builder.define_node(levels[i], node({record(i + 1)}, {levels[i + 1], levels[i + 1]}));
  }
  builder.define_node(levels.back(), leaf(0xD00D));
  builder.header().root_offset = levels.front();
  const auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const test_support::TempFile file(image->bytes);
  const auto db = DatDatabase::open(file.path());
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().display(), "Corruption detected: directory has more than the " +
                                      std::to_string(image->bytes.size() / 1716) + " nodes a file of " +
                                      std::to_string(image->bytes.size()) + " bytes can hold");
}

// A directory thousands of levels deep (each node's only child is the next)
// opens on a thread whose stack a walk recursing once per level would
// overflow.
TEST(DirectoryWalk, DeepTreesDoNotUseTheCallStack) {
  constexpr std::uint32_t kDepth = 5000;
  ArchiveBuilder builder;
  std::vector<ChainRef> levels;
  levels.reserve(kDepth);
  for (std::uint32_t i = 0; i < kDepth; ++i) levels.push_back(builder.reserve_chain());
  for (std::uint32_t i = 0; i + 1 < kDepth; ++i) builder.define_node(levels[i], node({}, {levels[i + 1]}));
  builder.define_node(levels.back(), leaf(0xD00D));
  builder.header().root_offset = levels.front();
  const auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const test_support::TempFile file(image->bytes);

  struct Job {
    std::filesystem::path path;
    std::optional<DatResult<DatDatabase>> result;
  } job{file.path(), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{512} * 1024);
  pthread_t thread{};
  const auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->result.emplace(DatDatabase::open(j->path));
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);

  // FAIL() rather than ASSERT_TRUE: the unchecked-optional check cannot see
  // through the assertion macros, only through a plain early return.
  if (!job.result) FAIL() << "the opening thread left no result";
  const DatResult<DatDatabase>& opened = *job.result;
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  EXPECT_EQ(ids_and_versions(*opened), (IdVersions{{0xD00D, 0}}));
}

TEST(DatabaseOpen, AMissingFileFailsWithTheCallersPathUnchanged) {
  const std::filesystem::path path = "no-such-dir/../missing//portal.dat";
  const auto db = DatDatabase::open(path);
  ASSERT_FALSE(db.has_value());
  const auto* error = db.error().get_if<DatError::PathError>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->path.native(), path.native());
  EXPECT_EQ(db.error().display(),
            "Failed to open file at no-such-dir/../missing//portal.dat: No such file or directory (os error 2)");
  EXPECT_EQ(db.error().debug(),
            "PathError { path: \"no-such-dir/../missing//portal.dat\", source: Os { code: 2, kind: NotFound, "
            "message: \"No such file or directory\" } }");
}

TEST(DatabaseOpen, AnEmptyDirectoryFindsNothing) {
  ArchiveBuilder builder;
  const auto db = open_built(builder);
  ASSERT_TRUE(db.has_value()) << db.error().display();
  EXPECT_TRUE(db->files().empty());
  const auto fetched = db->get_file(0x0E000001);
  ASSERT_FALSE(fetched.has_value());
  EXPECT_EQ(fetched.error().display(), "File ID 0E000001 not found in provider");
}

}  // namespace
}  // namespace wrenfallow::dat
