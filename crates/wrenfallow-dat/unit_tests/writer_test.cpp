/*
 * Checks the archive writer end to end: header fields at fixed offsets, how chains of blocks are
 * placed and linked, the bytes of directory nodes, the shape of packed trees, how entries are
 * stored, the errors build() reports, and that written files are read back by DatDatabase. Tests
 * either drive ArchiveBuilder directly (add, reserve and define chains and nodes, then build) or
 * hand an ArchiveContents to build_archive or write_archive, then inspect the ArchiveImage bytes.
 * The helpers u32_at and follow_chain reread the raw bytes the way a reader would, so layout is
 * checked against offsets rather than the writer's own bookkeeping. Files go into a per-test
 * ScratchDir that is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace {

using namespace wrenfallow::dat::writer;
using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit word at `at`; bytes.at() throws std::out_of_range if fewer than
// four bytes remain, so a short image fails the test instead of reading past the vector.
std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes.at(at)) | (static_cast<std::uint32_t>(bytes.at(at + 1)) << 8) |
         (static_cast<std::uint32_t>(bytes.at(at + 2)) << 16) | (static_cast<std::uint32_t>(bytes.at(at + 3)) << 24);
}

// Byte i is seed + 7*i + i/251, cut to eight bits. Without the i/251 term, bytes 256 apart would
// be equal; with it, seed 0 gives 0 at i=0 but 1 at i=256, so a block copied to the wrong offset
// shows up as a mismatch.
Bytes counting_bytes(std::size_t n, std::uint8_t seed = 0) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return out;
}

// Collects `size` payload bytes along the chain at `offset` the way an
// archive reader does: full blocks while links are nonzero, everything that
// is left after the block whose link is 0.
Bytes follow_chain(const Bytes& file, std::uint32_t offset, std::size_t size, std::uint32_t block_size) {
  Bytes out;
  while (out.size() < size) {
    const std::uint32_t next = u32_at(file, offset);
    // Each block starts with a 4-byte link; a nonzero link caps the take at block_size - 4 bytes,
    // a zero link takes all that is left. E.g. 1500 bytes in blocks of 1024 take 1020 from the
    // first block and 480 from the second. The loop stops once `size` bytes are gathered, so the
    // link of the block that completes the payload is never followed, and a size of 0 reads
    // nothing.
    const std::size_t take = next == 0 ? size - out.size() : std::min<std::size_t>(size - out.size(), block_size - 4);
    const auto from = file.begin() + offset + 4;
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(take));
    offset = next;
  }
  return out;
}

// Records a non-fatal failure with the builder's message if build() fails and then returns an
// empty ArchiveImage, so callers always get an image and the test goes on; error() is only read
// when there is no value.
ArchiveImage built(const ArchiveBuilder& builder) {
  auto image = builder.build();
  EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message);
  return image ? std::move(*image) : ArchiveImage{};
}

// A directory of its own under the system's temporary directory, removed at
// the end of the test.
class ScratchDir {
 public:
  // Names the directory after the suite and test, replacing '/' because parameterized names such
  // as Writer/ChainLayout contain it and would otherwise nest directories; the process id keeps
  // concurrent runs of the binary apart.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("writer_test_") + info->test_suite_name() + "_" + info->name();
    std::ranges::replace(name, '/', '_');
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  // Not copyable, so only one object removes the directory.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    // The error_code overload of remove_all is used so a failed removal is ignored instead of
    // throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Every field gets a distinct value, and bytes 320..399 are compared with a golden copy: each
// field is a little-endian word in declaration order from 320 (block_size 324, file_size 328,
// root_offset 352), version_string is copied as 16 raw bytes including its trailing 0xFF, and
// version_minor ends at 400.
TEST(WriterHeader, EveryFieldLandsAtItsOffsetLittleEndian) {
  HeaderFields h;
  h.magic = 0x11223344;
  h.block_size = 256;
  h.file_size = 0x01020304;
  h.dataset = 2;
  h.subset = 5;
  h.free_head = 6;
  h.free_tail = 7;
  h.free_count = 8;
  h.root_offset = Location(0x0A0B0C0D);
  h.new_lru = 9;
  h.old_lru = 10;
  h.use_lru = 11;
  h.master_map_id = 12;
  h.engine_version = 13;
  h.game_version = 14;
  h.version_string = {'v', '0', '.', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  h.version_minor = 0xCAFEBABE;
  const Bytes file = built(ArchiveBuilder(h)).bytes;

  const Bytes golden{
      0x44, 0x33, 0x22, 0x11, 0x00, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00,  //
      0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,  //
      0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00,  //
      0x0C, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 'v',  '0',  '.',  '1',   //
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xBE, 0xBA, 0xFE, 0xCA};
  ASSERT_GE(file.size(), 400u);
  EXPECT_EQ(Bytes(file.begin() + 320, file.begin() + 400), golden);
  // Everything before the header fields is written as zeros.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 320), Bytes(320, 0));
}

TEST(WriterHeader, UnsetFileSizeAndRootAreFilledIn) {
  ArchiveBuilder builder;
  const Bytes file = built(builder).bytes;
  // No file_size was set, so build() writes the image length at offset 328.
  EXPECT_EQ(u32_at(file, 328), file.size());
  EXPECT_EQ(u32_at(file, 352), 0u);  // built by hand with no root: an empty directory

  ArchiveContents archive;
  archive.entries.push_back(make_entry(0x0E000001, counting_bytes(10)));
  const auto image = build_archive(archive);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(u32_at(image->bytes, 328), image->bytes.size());
  // With one entry build_archive places a root node, and the header word at 352 matches the
  // image's root_offset.
  EXPECT_EQ(u32_at(image->bytes, 352), image->root_offset);
  EXPECT_NE(image->root_offset, 0u);
}

TEST(WriterHeader, LayoutBlockSizeCanDifferFromTheHeader) {
  HeaderFields h;
  // The header keeps 3 at offset 324 while placement uses 256: 300 bytes need two blocks of 252
  // payload bytes, the first at 512, the first multiple of 256 not below the 400-byte header.
  h.block_size = 3;
  ArchiveBuilder builder(h);
  builder.set_layout_block_size(256);
  const ChainRef chain = builder.add_chain(counting_bytes(300));
  const ArchiveImage image = built(builder);
  EXPECT_EQ(u32_at(image.bytes, 324), 3u);
  EXPECT_EQ(image.chains[chain.index].block_offsets, (std::vector<std::uint32_t>{512, 768}));
}

// One layout case: header block size, payload length, chain options, the expected block offsets in
// chain order and the expected image length.
struct ChainCase {
  std::string name;
  std::uint32_t block_size;
  std::size_t payload_size;
  ChainOptions options;
  std::vector<std::uint32_t> block_offsets;  // in chain order
  std::size_t file_size;
};

// Prints only the name, so failure messages identify the case.
std::ostream& operator<<(std::ostream& os, const ChainCase& c) { return os << c.name; }

class ChainLayout : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainLayout, PlacesBlocksLinksThemAndKeepsThePayload) {
  const ChainCase& c = GetParam();
  HeaderFields h;
  h.block_size = c.block_size;
  ArchiveBuilder builder(h);
  const Bytes payload = counting_bytes(c.payload_size, 3);
  const ChainRef chain = builder.add_chain(payload, c.options);
  const ArchiveImage image = built(builder);

  EXPECT_EQ(image.chains[chain.index].block_offsets, c.block_offsets);
  EXPECT_EQ(image.bytes.size(), c.file_size);
  // Each link word must hold the offset of the next block in chain order; the last must be 0,
  // since none of these cases sets last_link.
  for (std::size_t b = 0; b + 1 < c.block_offsets.size(); ++b) {
    EXPECT_EQ(u32_at(image.bytes, c.block_offsets[b]), c.block_offsets[b + 1]) << "link of block " << b;
  }
  EXPECT_EQ(u32_at(image.bytes, c.block_offsets.back()), 0u) << "last link";
  // Rereading by links alone must reproduce the payload, also where the last block carries more
  // than block_size - 4 bytes.
  EXPECT_EQ(follow_chain(image.bytes, image.offset_of(chain), payload.size(), c.block_size), payload);
}

// Left at their defaults, max_blocks is unset and last_link is a default Location, which the
// ChainLayout cases show is written as 0.
ChainOptions chain_options(BlockOrder order, std::optional<std::uint32_t> max_blocks = std::nullopt,
                           Location last_link = {}) {
  ChainOptions options;
  options.order = order;
  options.max_blocks = max_blocks;
  options.last_link = last_link;
  return options;
}
ChainOptions scattered() { return chain_options(BlockOrder::Scattered); }
ChainOptions at_most(std::uint32_t blocks) { return chain_options(BlockOrder::Ascending, blocks); }
ChainOptions ending_with(Location last_link) { return chain_options(BlockOrder::Ascending, std::nullopt, last_link); }

// Each block carries block_size - 4 payload bytes and the first block sits at the first multiple
// of the block size not below 400: 1024 for 1024, 512 for 256, 406 (7*58) for 7, 400 for 400. So
// 1020 bytes fit one 1024 block, 1021 need two, and the 1716-byte node in blocks of 256 needs
// ceil(1716/252) = 7. The expected sizes end at the highest block, rounded up to whole blocks when
// a last block runs on: 1024 + 4 + 3000 = 4028 becomes 4096.
INSTANTIATE_TEST_SUITE_P(
    Writer, ChainLayout,
    ::testing::Values(
        ChainCase{"two_blocks_of_1024", 1024, 1500, {}, {1024, 2048}, 3072},
        ChainCase{"exact_fit_is_one_block", 1024, 1020, {}, {1024}, 2048},
        ChainCase{"one_byte_over_takes_a_second_block", 1024, 1021, {}, {1024, 2048}, 3072},
        ChainCase{"empty_payload_still_owns_a_block", 1024, 0, {}, {1024}, 2048},
        ChainCase{"node_in_blocks_of_256_takes_seven", 256, 1716, {}, {512, 768, 1024, 1280, 1536, 1792, 2048}, 2304},
        ChainCase{"first_block_after_header_for_odd_size", 7, 2, {}, {406}, 413},
        ChainCase{"blocks_of_400_start_right_after_header", 400, 396, {}, {400}, 800},
        // Reverse file order with a filler block between neighbours.
        ChainCase{"scattered_three_blocks", 256, 600, scattered(), {1536, 1024, 512}, 1792},
        ChainCase{"scattered_single_block_is_plain", 256, 10, scattered(), {512}, 768},
        // The block whose link is 0 carries the rest past its own end.
        ChainCase{"one_block_holding_3000_bytes", 1024, 3000, at_most(1), {1024}, 4096},
        ChainCase{"second_block_runs_on", 1024, 3000, at_most(2), {1024, 2048}, 4096},
        ChainCase{"limit_above_need_changes_nothing", 1024, 1500, at_most(5), {1024, 2048}, 3072},
        ChainCase{"scattered_with_long_last_block", 256, 900, chain_options(BlockOrder::Scattered, 2),
                  {1536, 512}, 1792}),
    [](const auto& info) { return info.param.name; });

// In the scattered 600-byte layout the gaps between chain blocks, 768..1023 and 1280..1535, hold
// 0xEE and are linked from nowhere.
TEST(WriterChain, ScatteredFillerIsNotPartOfAnyChain) {
  HeaderFields h;
  h.block_size = 256;
  ArchiveBuilder builder(h);
  builder.add_chain(counting_bytes(600), scattered());
  const Bytes file = built(builder).bytes;
  EXPECT_EQ(Bytes(file.begin() + 768, file.begin() + 1024), Bytes(256, 0xEE));
  EXPECT_EQ(Bytes(file.begin() + 1280, file.begin() + 1536), Bytes(256, 0xEE));
}

// A value for the final link given as a Location built from chain refs, and how the resolved word
// is computed from the finished image.
struct LastLinkCase {
  std::string name;
  // Builds the link from the chain itself and from a second, later chain.
  Location (*link)(ChainRef self, ChainRef other);
  // The value expected, from the image.
  std::uint32_t (*expected)(const ArchiveImage& image, ChainRef self, ChainRef other);
};

std::ostream& operator<<(std::ostream& os, const LastLinkCase& c) { return os << c.name; }

class LastLink : public ::testing::TestWithParam<LastLinkCase> {};

TEST_P(LastLink, IsWrittenIntoTheLastBlockOnly) {
  const LastLinkCase& c = GetParam();
  ArchiveBuilder builder;
  const ChainRef self = builder.reserve_chain();
  const ChainRef other = builder.reserve_chain();
  // 2040 bytes are exactly two 1020-byte payloads in the default 1024 blocks, so the last block
  // has no room left and its link word may carry any value; `other` is 3000 bytes, three blocks,
  // so block_of(other, 2) exists.
  builder.define_chain(self, counting_bytes(2040), ending_with(c.link(self, other)));  // two exact blocks
  builder.define_chain(other, counting_bytes(3000));
  const ArchiveImage image = built(builder);
  const auto& blocks = image.chains[self.index].block_offsets;
  ASSERT_EQ(blocks.size(), 2u);
  // The first block still links to the second; only the final link is replaced.
  EXPECT_EQ(u32_at(image.bytes, blocks[0]), blocks[1]);
  EXPECT_EQ(u32_at(image.bytes, blocks[1]), c.expected(image, self, other));
}

// Locations resolve against the finished image: end_of_file() to the image length, a ChainRef to
// its first block's offset, block_of(ref, n).plus(k) to block n's offset plus k; plain numbers are
// written unchanged, up to 0xFFFFFFFE here.
INSTANTIATE_TEST_SUITE_P(
    Writer, LastLink,
    ::testing::Values(
        LastLinkCase{"garbage", [](ChainRef, ChainRef) { return Location(0xDEADBEEF); },
                     [](const ArchiveImage&, ChainRef, ChainRef) { return 0xDEADBEEFu; }},
        LastLinkCase{"past_end_of_file", [](ChainRef, ChainRef) { return Location::end_of_file(); },
                     [](const ArchiveImage& i, ChainRef, ChainRef) { return static_cast<std::uint32_t>(i.bytes.size()); }},
        LastLinkCase{"cycle_to_own_first_block", [](ChainRef self, ChainRef) { return Location(self); },
                     [](const ArchiveImage& i, ChainRef self, ChainRef) { return i.offset_of(self); }},
        LastLinkCase{"into_the_middle_of_a_later_chain",
                     [](ChainRef, ChainRef other) { return Location::block_of(other, 2).plus(10); },
                     [](const ArchiveImage& i, ChainRef, ChainRef other) {
                       return i.chains[other.index].block_offsets[2] + 10;
                     }},
        LastLinkCase{"near_the_top_of_the_range", [](ChainRef, ChainRef) { return Location(0xFFFFFFFE); },
                     [](const ArchiveImage&, ChainRef, ChainRef) { return 0xFFFFFFFEu; }}),
    [](const auto& info) { return info.param.name; });

// A node is 1716 bytes of little-endian words: 62 branch offsets (words 0..61), entry_count (word
// 62, byte 248), then six-word records from byte 252 with bit_flags, id, offset, size, timestamp
// and version; 252 + 61*24 = 1716, room for 61 records.
TEST(WriterNode, HandBuiltNodeBytes) {
  ArchiveBuilder builder;
  const ChainRef data = builder.add_chain(counting_bytes(5));
  DirectoryNode node;
  node.branches[0] = Location(7);
  // A ChainRef stored as a branch is written as that chain's first block offset.
  node.branches[1] = data;
  node.branches[61] = Location(0xDEADBEEF);
  // entry_count is written as given rather than counted from entries, which hold two records.
  node.entry_count = 99;
  const auto record = [](std::uint32_t bit_flags, std::uint32_t id, Location offset, std::uint32_t size,
                          std::uint32_t timestamp, std::uint32_t version) {
    EntryRecord r;
    r.bit_flags = bit_flags;
    r.id = id;
    r.offset = offset;
    r.size = size;
    r.timestamp = timestamp;
    r.version = version;
    return r;
  };
  node.entries.push_back(record(1, 0x0E000002, data, 5, 3, 4));
  node.entries.push_back(record(0xFFFFFFFF, 2, Location(9), 6, 0, 0));
  const ChainRef node_ref = builder.add_node(node);
  // header() gives mutable access; the root is set to the node's chain and build() resolves it to
  // an offset.
  builder.header().root_offset = Location(node_ref);
  const ArchiveImage image = built(builder);

  const Bytes node_bytes = follow_chain(image.bytes, image.offset_of(node_ref), wrenfallow::dat::format::kNodeBytes, 1024);
  ASSERT_EQ(node_bytes.size(), 1716u);
  const std::uint32_t data_at = image.offset_of(data);
  // Every word not set below must be zero, including the 59 unused branches and all space after
  // the two records at words 63..74.
  std::vector<std::uint32_t> expected_words(wrenfallow::dat::format::kNodeBytes / 4, 0);
  expected_words[0] = 7;
  expected_words[1] = data_at;
  expected_words[61] = 0xDEADBEEF;
  expected_words[62] = 99;
  const std::vector<std::uint32_t> records{1, 0x0E000002, data_at, 5, 3, 4, 0xFFFFFFFF, 2, 9, 6, 0, 0};
  std::ranges::copy(records, expected_words.begin() + 63);
  for (std::size_t w = 0; w < expected_words.size(); ++w) {
    EXPECT_EQ(u32_at(node_bytes, w * 4), expected_words[w]) << "word " << w;
  }
  EXPECT_EQ(u32_at(image.bytes, 352), image.offset_of(node_ref));
}

// reserve_chain hands out a ref before its content exists, so node a can name b before b is
// defined and b can name itself.
TEST(WriterNode, NodesMayPointAtEachOtherAndThemselves) {
  ArchiveBuilder builder;
  const ChainRef a = builder.reserve_chain();
  const ChainRef b = builder.reserve_chain();
  DirectoryNode node_a;
  node_a.branches[0] = b;
  DirectoryNode node_b;
  node_b.branches[0] = a;
  node_b.branches[1] = b;
  builder.define_node(a, node_a);
  builder.define_node(b, node_b);
  const ArchiveImage image = built(builder);
  const Bytes bytes_a = follow_chain(image.bytes, image.offset_of(a), wrenfallow::dat::format::kNodeBytes, 1024);
  const Bytes bytes_b = follow_chain(image.bytes, image.offset_of(b), wrenfallow::dat::format::kNodeBytes, 1024);
  EXPECT_EQ(u32_at(bytes_a, 0), image.offset_of(b));
  EXPECT_EQ(u32_at(bytes_b, 0), image.offset_of(a));
  EXPECT_EQ(u32_at(bytes_b, 4), image.offset_of(b));
}

// Reads a packed tree back and checks the shape a sound directory has.
struct TreeFacts {
  std::vector<std::uint32_t> ids_in_order;  // in-order: child 0, record 0, child 1, ...
  // Depth of each leaf reached, the root being depth 1; a balanced tree gives one value
  // throughout.
  std::vector<std::uint32_t> leaf_depths;
  std::uint32_t nodes = 0;
};

// NOLINTNEXTLINE(misc-no-recursion): as deep as the few levels of the test's own trees
void walk(const Bytes& file, std::uint32_t offset, std::uint32_t depth, TreeFacts& facts) {
  // Walks one node in order: a node whose branch 0 is zero is a leaf and adds its records' ids
  // directly; otherwise children are visited with record k's id added between child k and child
  // k+1. A failed ASSERT returns from this call only, so the parent keeps walking.
  ++facts.nodes;
  const Bytes node = follow_chain(file, offset, wrenfallow::dat::format::kNodeBytes, 1024);
  const std::uint32_t count = u32_at(node, 248);
  ASSERT_LE(count, 61u);
  // Record k starts at byte 252 + 24k; its id is the second word, 4 bytes in.
  const auto record_id = [&](std::uint32_t k) { return u32_at(node, 252 + 24 * k + 4); };
  if (u32_at(node, 0) == 0) {
    facts.leaf_depths.push_back(depth);
    for (std::uint32_t k = 0; k < count; ++k) facts.ids_in_order.push_back(record_id(k));
    return;
  }
  for (std::uint32_t branch = 0; branch < 62; ++branch) {
    const std::uint32_t child = u32_at(node, std::size_t{branch} * 4);
    // An inner node with count records uses count + 1 children, so count 3 uses branches 0..3 and
    // every higher branch must be 0.
    if (branch > count) {
      EXPECT_EQ(child, 0u) << "unused branch " << branch;
      continue;
    }
    ASSERT_NE(child, 0u) << "branch " << branch << " of " << count + 1;
    walk(file, child, depth + 1, facts);
    if (branch < count) facts.ids_in_order.push_back(record_id(branch));
  }
}

class TreePacking : public ::testing::TestWithParam<std::pair<std::uint32_t, std::uint32_t>> {};

TEST_P(TreePacking, HoldsEveryIdOnceSortedWithLeavesAtOneDepth) {
  // With 61 records and 62 children per node, one leaf holds up to 61 ids and two levels hold
  // 62*61 + 61 = 3843, so 62 and 3843 give height 2 and 3844 needs a third level.
  const auto [count, height] = GetParam();
  // The multiplier below is odd, so i maps one-to-one onto ids modulo 2^32 and all ids are
  // distinct.
  ArchiveContents archive;
  // Ids in a scrambled order; the tree must sort them.
  for (std::uint32_t i = 0; i < count; ++i) archive.entries.push_back(make_entry((i * 2654435761u) ^ 0x5A5A5A5Au, {}));
  const auto image = build_archive(archive);
  ASSERT_TRUE(image) << image.error().message;

  TreeFacts facts;
  // The root is depth 1, so a root that is itself a leaf, even an empty one, reports height 1.
  walk(image->bytes, image->root_offset, 1, facts);
  std::vector<std::uint32_t> expected;
  expected.reserve(archive.entries.size());
  for (const Entry& e : archive.entries) expected.push_back(e.id);
  std::ranges::sort(expected);
  EXPECT_EQ(facts.ids_in_order, expected);
  ASSERT_FALSE(facts.leaf_depths.empty());
  EXPECT_EQ(*std::ranges::min_element(facts.leaf_depths), height);
  EXPECT_EQ(*std::ranges::max_element(facts.leaf_depths), height);
}

INSTANTIATE_TEST_SUITE_P(Writer, TreePacking,
                         ::testing::Values(std::pair{0u, 1u}, std::pair{1u, 1u}, std::pair{61u, 1u},
                                           std::pair{62u, 2u}, std::pair{200u, 2u}, std::pair{3843u, 2u},
                                           std::pair{3844u, 3u}));

// Entry 1 is compressed: flag 1, the compressed length as size, compress_entry's output as bytes.
// Entry 2 is raw with flag 0. Entry 3 has flag 1 set by hand on raw content. Entry 4's flags and
// size are written as given, 5000 although 20 bytes are stored.
TEST(WriterEntries, StoredBytesFlagsAndSizes) {
  ArchiveContents archive;
  std::string text;
  // 200 short names cycling through 17 values repeat enough to compress below their own length.
  for (int i = 0; i < 200; ++i) text += "name_" + std::to_string(i % 17) + ";";
  const Bytes content(text.begin(), text.end());
  archive.entries.push_back(make_entry(1, content, true));
  archive.entries.back().timestamp = 77;
  archive.entries.back().version = 88;
  archive.entries.push_back(make_entry(2, content));
  archive.entries.push_back(make_entry(3, {0x0A, 0, 0, 0, 0x10, 'a', 'b', 'c', 3, 5}));
  archive.entries.back().bit_flags = 1;
  archive.entries.push_back(make_entry(4, counting_bytes(20)));
  archive.entries.back().bit_flags = 0x2;
  archive.entries.back().size = 5000;
  const auto image = build_archive(archive);
  ASSERT_TRUE(image) << image.error().message;

  const Bytes root = follow_chain(image->bytes, image->root_offset, wrenfallow::dat::format::kNodeBytes, 1024);
  ASSERT_EQ(u32_at(root, 248), 4u);
  // Word w of record r: 0 flags, 1 id, 2 offset, 3 size, 4 timestamp, 5 version.
  const auto field = [&](int record, int word) { return u32_at(root, 252 + 24 * record + 4 * word); };
  const auto stored = [&](int record) {
    // Follows the record's chain for as many bytes as its size word gives; entry 4 is not read
    // this way, as its size exceeds what is stored.
    return follow_chain(image->bytes, field(record, 2), field(record, 3), 1024);
  };
  const Bytes compressed = compress_entry(content).value();
  EXPECT_EQ((std::vector<std::uint32_t>{field(0, 0), field(0, 1), field(0, 3), field(0, 4), field(0, 5)}),
            (std::vector<std::uint32_t>{1, 1, static_cast<std::uint32_t>(compressed.size()), 77, 88}));
  EXPECT_EQ(stored(0), compressed);
  EXPECT_LT(compressed.size(), content.size());
  // Decompressing the stored bytes with the library's reader gives back the original text.
  EXPECT_EQ(wrenfallow::dat::decompress_lrs(stored(0)), content);
  EXPECT_EQ((std::vector<std::uint32_t>{field(1, 0), field(1, 3)}),
            (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(content.size())}));
  EXPECT_EQ(stored(1), content);
  EXPECT_EQ(field(2, 0), 1u);  // flagged compressed, stored exactly as given
  EXPECT_EQ(stored(2), archive.entries[2].content);
  EXPECT_EQ((std::vector<std::uint32_t>{field(3, 0), field(3, 3)}), (std::vector<std::uint32_t>{2, 5000}));
}

// Records with equal ids keep their given order: after id 5, the two id-9 records carry contents 1
// and then 3.
TEST(WriterEntries, EqualIdsAreAllWrittenInGivenOrder) {
  ArchiveContents archive;
  archive.entries.push_back(make_entry(9, {1}));
  archive.entries.push_back(make_entry(5, {2}));
  archive.entries.push_back(make_entry(9, {3}));
  const auto image = build_archive(archive);
  ASSERT_TRUE(image) << image.error().message;
  const Bytes root = follow_chain(image->bytes, image->root_offset, wrenfallow::dat::format::kNodeBytes, 1024);
  ASSERT_EQ(u32_at(root, 248), 3u);
  std::vector<std::pair<std::uint32_t, std::uint8_t>> seen;
  for (int r = 0; r < 3; ++r) {
    const std::uint32_t at = 252 + 24 * r;
    // Each one-byte content sits right after the 4-byte link of its single block, at offset + 4.
    seen.emplace_back(u32_at(root, at + 4), image->bytes.at(u32_at(root, at + 8) + 4));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{5, 2}, {9, 1}, {9, 3}}));
}

// A change to the builder that must make build() fail, and text its error message must contain.
struct FailureCase {
  std::string name;
  void (*setup)(ArchiveBuilder&);
  std::string message_part;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

class BuildFailure : public ::testing::TestWithParam<FailureCase> {};

// The failure must come from build(): only its result is checked, not the setup calls.
TEST_P(BuildFailure, IsReportedByBuild) {
  ArchiveBuilder builder;
  GetParam().setup(builder);
  const auto image = builder.build();
  ASSERT_FALSE(image.has_value());
  EXPECT_NE(image.error().message.find(GetParam().message_part), std::string::npos) << image.error().message;
}

// A block needs at least 5 bytes, a 4-byte link plus one of payload, so 4 and 0 fail; a place must
// fit 32 bits after arithmetic, so 3 - 4 and 0xFFFFFFFF + 1 fail; a one-byte chain has only block
// 0; ChainRef{5} names no chain in an empty builder.
INSTANTIATE_TEST_SUITE_P(
    Writer, BuildFailure,
    ::testing::Values(
        FailureCase{"block_size_without_payload", [](ArchiveBuilder& b) { b.header().block_size = 4; }, "at least 5"},
        FailureCase{"layout_block_size_zero", [](ArchiveBuilder& b) { b.set_layout_block_size(0); }, "at least 5"},
        FailureCase{"node_with_62_records",
                    [](ArchiveBuilder& b) {
                      DirectoryNode node;
                      node.entries.resize(62);
                      b.add_node(node);
                    },
                    "at most 61"},
        FailureCase{"reserved_never_defined", [](ArchiveBuilder& b) { b.reserve_chain(); }, "never defined"},
        FailureCase{"defined_twice",
                    [](ArchiveBuilder& b) {
                      // add_chain already defines the chain, so define_chain on it is a second
                      // definition.
                      const ChainRef c = b.add_chain({1});
                      b.define_chain(c, {2});
                    },
                    "defined twice"},
        FailureCase{"max_blocks_zero", [](ArchiveBuilder& b) { b.add_chain({1}, at_most(0)); }, "at least 1"},
        FailureCase{"place_below_zero", [](ArchiveBuilder& b) { b.header().root_offset = Location(3).plus(-4); },
                    "32 bits"},
        FailureCase{"place_above_4_gib",
                    [](ArchiveBuilder& b) { b.add_chain({1}, ending_with(Location(0xFFFFFFFF).plus(1))); }, "32 bits"},
        FailureCase{"block_the_chain_does_not_have",
                    [](ArchiveBuilder& b) {
                      const ChainRef c = b.add_chain({1});
                      b.header().root_offset = Location::block_of(c, 1);
                    },
                    "no block 1"},
        FailureCase{"chain_of_another_builder",
                    [](ArchiveBuilder& b) { b.header().root_offset = Location(ChainRef{5}); }, "no such chain"}),
    [](const auto& info) { return info.param.name; });

// 150 entries growing by 13 bytes each, every other one compressed, ids stepping by 3, in 256-byte
// blocks with a scattered node chain.
ArchiveContents mixed_contents() {
  ArchiveContents archive;
  archive.header.block_size = 256;
  archive.node_chain.order = BlockOrder::Scattered;
  for (std::uint32_t i = 0; i < 150; ++i) {
    archive.entries.push_back(
        make_entry(0x25000000 + i * 3, counting_bytes(std::size_t{i} * 13, static_cast<std::uint8_t>(i)), i % 2 == 0));
  }
  return archive;
}

TEST(WriterOutput, SameInputsGiveSameBytes) {
  const auto first = build_archive(mixed_contents());
  // Two builds from equal contents must give identical bytes.
  const auto second = build_archive(mixed_contents());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bytes, second->bytes);
}

TEST(WriterOutput, WritesTheBytesToAFile) {
  ScratchDir dir;
  const auto path = dir.file("archive.dat");
  // write_archive builds and writes in one call and returns the image it wrote, so the file can be
  // compared with it.
  const auto image = write_archive(mixed_contents(), path);
  ASSERT_TRUE(image) << image.error().message;
  std::ifstream in(path, std::ios::binary);
  const Bytes on_disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, image->bytes);

  // Writing into a directory that does not exist fails, and the message must name the path.
  const auto missing = image->write_to(dir.file("no_such_dir") / "archive.dat");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("no_such_dir"), std::string::npos) << missing.error().message;
}

// Always writes archive.dat in the scratch directory, so each call replaces the last file; a
// failed write is recorded and opening is still tried.
wrenfallow::dat::DatResult<wrenfallow::dat::DatDatabase> open_written(const ScratchDir& dir, const ArchiveImage& image) {
  const auto path = dir.file("archive.dat");
  const auto written = image.write_to(path);
  EXPECT_TRUE(written) << (written ? "" : written.error().message);
  return wrenfallow::dat::DatDatabase::open(path);
}

// One round-trip case: header block size and dataset, the entry count, and the block order of the
// node chains and of the entry chains.
struct ReaderCase {
  std::string name;
  std::uint32_t block_size;
  std::uint32_t dataset;
  std::uint32_t entries;
  BlockOrder node_order;
  BlockOrder entry_order;
};

std::ostream& operator<<(std::ostream& os, const ReaderCase& c) { return os << c.name; }

class ReaderRoundTrip : public ::testing::TestWithParam<ReaderCase> {};

// What the writer builds, the archive reader reads back: every id, its
// directory fields and its content, whatever the tree's depth and layout.
TEST_P(ReaderRoundTrip, ReadsBackEveryEntry) {
  const ReaderCase& c = GetParam();
  ArchiveContents archive;
  archive.header.block_size = c.block_size;
  archive.header.dataset = c.dataset;
  archive.node_chain.order = c.node_order;
  // Sizes run (i*977) % 3100 with counting bytes; each i with i % 4 == 1 is instead (i*31) % 2000
  // copies of one letter, and every third entry is compressed. Ids step by 0x10001, so 3900
  // entries stay distinct and 0x0E000000 + 3899*0x10001 still fits 32 bits.
  for (std::uint32_t i = 0; i < c.entries; ++i) {
    Bytes content = counting_bytes((i * 977) % 3100, static_cast<std::uint8_t>(i));
    if (i % 4 == 1) content = Bytes((i * 31) % 2000, static_cast<std::uint8_t>('a' + i % 26));
    archive.entries.push_back(make_entry(0x0E000000u + i * 0x10001u, std::move(content), i % 3 == 0));
    archive.entries.back().timestamp = i;
    archive.entries.back().version = 7;
    archive.entries.back().chain.order = c.entry_order;
  }
  const auto image = build_archive(archive);
  ASSERT_TRUE(image) << image.error().message;
  ScratchDir dir;
  const auto db = open_written(dir, *image);
  ASSERT_TRUE(db) << db.error().display();

  EXPECT_EQ(db->header().block_size, c.block_size);
  EXPECT_EQ(db->header().dataset, c.dataset);
  EXPECT_EQ(db->header().root_offset, image->root_offset);
  EXPECT_EQ(db->header().file_size, image->bytes.size());
  // One record per id is expected, so no entry may be lost or merged.
  ASSERT_EQ(db->files().size(), c.entries);
  for (const Entry& entry : archive.entries) {
    const auto found = db->files().find(entry.id);
    ASSERT_NE(found, db->files().end()) << entry.id;
    // The reader's flag mirrors the compressed choice, and get_file must return the uncompressed
    // original.
    EXPECT_EQ(found->second.bit_flags, entry.compressed ? 1u : 0u);
    EXPECT_EQ(found->second.timestamp, entry.timestamp);
    const auto content = db->get_file(entry.id);
    ASSERT_TRUE(content) << content.error().display();
    ASSERT_EQ(*content, entry.content) << "entry " << entry.id;
  }
}

// three_levels uses 3900 entries, above the 3843 a two-level tree holds.
INSTANTIATE_TEST_SUITE_P(
    Writer, ReaderRoundTrip,
    ::testing::Values(ReaderCase{"empty_directory", 1024, 1, 0, BlockOrder::Ascending, BlockOrder::Ascending},
                      ReaderCase{"one_leaf", 1024, 1, 40, BlockOrder::Ascending, BlockOrder::Ascending},
                      ReaderCase{"two_levels_small_blocks", 256, 2, 300, BlockOrder::Ascending, BlockOrder::Ascending},
                      ReaderCase{"scattered_everything", 256, 2, 200, BlockOrder::Scattered, BlockOrder::Scattered},
                      ReaderCase{"three_levels", 1024, 1, 3900, BlockOrder::Ascending, BlockOrder::Ascending}),
    [](const auto& info) { return info.param.name; });

// Each way to damage an archive has the effect on the reader it promises.
TEST(WriterCorruption, ReaderSeesTheIntendedDamage) {
  // All cases share one scratch file, replaced by open_written each time.
  ScratchDir dir;
  const Bytes block_payload = counting_bytes(1020, 9);
  const Bytes long_payload = counting_bytes(3000, 5);

  {  // A garbage link after an exact fit is never followed.
    ArchiveContents archive;
    archive.entries.push_back(make_entry(1, block_payload));
    // 1020 bytes fill one 1024-byte block exactly, so the reader has everything before the link
    // matters.
    archive.entries.back().chain.last_link = Location(0xDEADBEEF);
    const auto db = open_written(dir, build_archive(archive).value());
    ASSERT_TRUE(db) << db.error().display();
    EXPECT_EQ(db->get_file(1).value(), block_payload);
  }
  {  // A link past the end of the file, reached because the size asks for more.
    ArchiveContents archive;
    archive.entries.push_back(make_entry(1, block_payload));
    archive.entries.back().chain.last_link = Location::end_of_file();
    // The size word claims 3000 bytes, so after the first block's 1020 the reader follows the link
    // to the end of the image and runs out of data.
    archive.entries.back().size = 3000;
    const auto db = open_written(dir, build_archive(archive).value());
    ASSERT_TRUE(db) << db.error().display();
    const auto content = db->get_file(1);
    ASSERT_FALSE(content);
    EXPECT_NE(content.error().display().find("failed to fill whole buffer"), std::string::npos)
        << content.error().display();
  }
  {  // A last block whose payload runs on past its end is read contiguously.
    ArchiveContents archive;
    archive.entries.push_back(make_entry(1, long_payload));
    // With one block allowed, all 3000 bytes follow a single link word of 0.
    archive.entries.back().chain.max_blocks = 1;
    const auto db = open_written(dir, build_archive(archive).value());
    ASSERT_TRUE(db) << db.error().display();
    EXPECT_EQ(db->get_file(1).value(), long_payload);
  }
  {  // A file cut inside the root node cannot be opened.
    ArchiveContents archive;
    archive.entries.push_back(make_entry(1, long_payload));
    ArchiveImage image = build_archive(archive).value();
    // Cutting the image 100 bytes into the root leaves fewer than the 1716 bytes a node needs.
    image.bytes.resize(image.root_offset + 100);
    EXPECT_FALSE(open_written(dir, image));
  }
  {  // A node that lists itself as its own child is refused, not walked forever.
    ArchiveBuilder builder;
    const ChainRef root = builder.reserve_chain();
    DirectoryNode node;
    // Branch 0 names the node's own chain, so the root is its own first child.
    node.branches[0] = root;
    node.entries.push_back(builder.add_entry(make_entry(5, {1, 2, 3})));
    builder.define_node(root, node);
    builder.header().root_offset = Location(root);
    EXPECT_FALSE(open_written(dir, built(builder)));
  }
}

}  // namespace
