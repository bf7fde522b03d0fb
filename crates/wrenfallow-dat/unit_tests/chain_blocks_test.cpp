// The operations that let a caller account for every block of an archive:
// the blocks an entry's chain passes through, the directory's nodes, and how
// much of a compressed stream the decoder read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/io/chain_in_region.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace wrenfallow::dat {
namespace {

using test_support::TempFile;
using writer::ArchiveBuilder;
using writer::ChainRef;
using writer::DirectoryNode;
using writer::Location;

ChainRef chain_of(const writer::EntryRecord& record) {
  return std::get<Location::Block>(record.offset.target()).chain;
}

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

struct BlockCase {
  std::string name;
  writer::BlockOrder order;
  std::size_t content;
};

class ChainBlocks : public testing::TestWithParam<BlockCase> {};

// Contiguous chains take the fast path, scattered ones the block-by-block
// walk; both must list the same blocks the writer placed.
TEST_P(ChainBlocks, ListsEveryBlockInChainOrder) {
  ArchiveBuilder builder;
  writer::Entry entry = writer::make_entry(0x06000001, pattern(GetParam().content));
  entry.chain.order = GetParam().order;
  const writer::EntryRecord record = builder.add_entry(entry);
  DirectoryNode root;
  root.entries.push_back(record);
  builder.header().root_offset = Location(builder.add_node(root));
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();

  std::vector<std::uint32_t> blocks{99};  // cleared by the call
  const DatFileEntry& stored = db->files().at(0x06000001);
  auto data = db->read_file_data(stored.offset, stored.size, blocks);
  ASSERT_TRUE(data.has_value()) << data.error().display();
  EXPECT_EQ(*data, pattern(GetParam().content));
  EXPECT_EQ(blocks, image->chains.at(chain_of(record).index).block_offsets);
}

INSTANTIATE_TEST_SUITE_P(Orders, ChainBlocks,
                         testing::Values(BlockCase{"ascending_three_blocks", writer::BlockOrder::Ascending, 3000},
                                         BlockCase{"scattered_three_blocks", writer::BlockOrder::Scattered, 3000},
                                         BlockCase{"ascending_exact_block", writer::BlockOrder::Ascending, 1020}),
                         [](const auto& info) { return info.param.name; });

TEST(ChainBlocksOfEmptyEntry, ReadsNoBlock) {
  ArchiveBuilder builder;
  DirectoryNode root;
  root.entries.push_back(builder.add_entry(writer::make_entry(0x06000001, {})));
  builder.header().root_offset = Location(builder.add_node(root));
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();

  std::vector<std::uint32_t> blocks{99};
  auto data = db->read_file_data(db->files().at(0x06000001).offset, 0, blocks);
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(data->empty());
  EXPECT_TRUE(blocks.empty());
}

TEST(ChainBlocksOnFailure, KeepsTheBlocksReadBeforeTheChainBroke) {
  ArchiveBuilder builder;
  writer::Entry entry = writer::make_entry(0x06000001, pattern(2040));
  entry.chain.order = writer::BlockOrder::Scattered;
  entry.chain.last_link = Location::end_of_file();
  entry.size = 2500;  // asks for more than the chain carries: the walk follows the bad link
  const writer::EntryRecord record = builder.add_entry(entry);
  DirectoryNode root;
  root.entries.push_back(record);
  builder.header().root_offset = Location(builder.add_node(root));
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();

  std::vector<std::uint32_t> blocks;
  const DatFileEntry& stored = db->files().at(0x06000001);
  auto data = db->read_file_data(stored.offset, stored.size, blocks);
  ASSERT_FALSE(data.has_value());
  EXPECT_EQ(data.error().display(), "IO error: failed to fill whole buffer");
  EXPECT_EQ(blocks, image->chains.at(chain_of(record).index).block_offsets);
}

// A root with one entry visits branches 0 and 1; both lead to the same leaf,
// which is therefore read, and listed, twice.
TEST(DirectoryNodeOffsets, ListsNodesInWalkOrderRepeatsIncluded) {
  ArchiveBuilder builder;
  DirectoryNode leaf;
  leaf.entries.push_back(builder.add_entry(writer::make_entry(0x06000001, {1, 2, 3})));
  const ChainRef leaf_ref = builder.add_node(leaf);
  DirectoryNode other_leaf;
  const ChainRef other_ref = builder.add_node(other_leaf);
  DirectoryNode root;
  root.branches[0] = leaf_ref;
  root.branches[1] = other_ref;
  root.branches[2] = leaf_ref;
  root.entries.push_back(builder.add_entry(writer::make_entry(0x06000002, {4})));
  root.entries.push_back(builder.add_entry(writer::make_entry(0x06000003, {5})));
  const ChainRef root_ref = builder.add_node(root);
  builder.header().root_offset = Location(root_ref);
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();

  const std::vector<std::uint32_t> expected{image->offset_of(root_ref), image->offset_of(leaf_ref),
                                            image->offset_of(other_ref), image->offset_of(leaf_ref)};
  const auto offsets = db->directory_node_offsets();
  EXPECT_EQ(std::vector<std::uint32_t>(offsets.begin(), offsets.end()), expected);
}

TEST(DirectoryNodeOffsets, EmptyForAnEmptyDirectory) {
  ArchiveBuilder builder;
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  EXPECT_TRUE(db->directory_node_offsets().empty());
}

struct RegionCase {
  std::string name;
  writer::BlockOrder order;
  std::size_t content;
  std::optional<std::uint32_t> max_blocks;
  bool loops;  // the last block links back to the first and the entry asks for 1000 bytes more
};

class ChainFromRegion : public testing::TestWithParam<RegionCase> {};

// Taking a chain from bytes read earlier must give exactly what reading it
// from the file gives, and must refuse as soon as one byte it needs is not in
// the region.
TEST_P(ChainFromRegion, MatchesTheFileReadOrRefuses) {
  const RegionCase& c = GetParam();
  ArchiveBuilder builder;
  const ChainRef self = builder.reserve_chain();
  writer::ChainOptions options;
  options.order = c.order;
  options.max_blocks = c.max_blocks;
  if (c.loops) options.last_link = Location(self);
  builder.define_chain(self, pattern(c.content), options);
  writer::EntryRecord record;
  record.id = 0x06000001;
  record.size = static_cast<std::uint32_t>(c.loops ? c.content + 1000 : c.content);
  record.offset = Location(self);
  DirectoryNode root;
  root.entries.push_back(record);
  builder.header().root_offset = Location(builder.add_node(root));
  auto image = builder.build();
  ASSERT_TRUE(image.has_value());
  const TempFile file(image->bytes);
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  const DatFileEntry& stored = db->files().at(0x06000001);
  const std::uint32_t block_size = db->header().block_size;

  std::vector<std::uint32_t> file_blocks;
  const auto from_file = db->read_file_data(stored.offset, stored.size, file_blocks);
  ASSERT_TRUE(from_file.has_value()) << from_file.error().display();

  const std::span<const std::uint8_t> whole(image->bytes);
  const auto bytes_of = [](std::optional<std::span<const std::uint8_t>> view) {
    return std::vector<std::uint8_t>(view->begin(), view->end());
  };
  std::vector<std::uint8_t> scratch(8, 0xAB);  // only ever grows
  std::vector<std::uint32_t> blocks{99};       // cleared
  const auto taken = take_chain_from_region({0, whole}, block_size, stored.offset, stored.size, scratch, blocks);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(bytes_of(taken), *from_file);
  EXPECT_EQ(blocks, file_blocks);

  // The bytes the read takes in span from its lowest block to the end of the
  // payload that reaches furthest.
  const std::uint32_t low = std::ranges::min(file_blocks);
  std::uint64_t high = 0;
  std::uint64_t filled = 0;
  for (std::size_t i = 0; i < file_blocks.size(); ++i) {
    const bool last = i + 1 == file_blocks.size();
    const std::uint64_t piece = last ? stored.size - filled : std::min<std::uint64_t>(block_size - 4, stored.size - filled);
    high = std::max<std::uint64_t>(high, file_blocks[i] + 4 + piece);
    filled += piece;
  }
  const auto tight =
      take_chain_from_region({low, whole.subspan(low, high - low)}, block_size, stored.offset, stored.size, scratch, blocks);
  ASSERT_TRUE(tight.has_value());
  EXPECT_EQ(bytes_of(tight), *from_file);
  EXPECT_FALSE(take_chain_from_region({low + 1, whole.subspan(low + 1, high - low - 1)}, block_size, stored.offset,
                                      stored.size, scratch, blocks));
  EXPECT_FALSE(take_chain_from_region({low, whole.subspan(low, high - low - 1)}, block_size, stored.offset,
                                      stored.size, scratch, blocks));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChainFromRegion,
    testing::Values(RegionCase{"ascending", writer::BlockOrder::Ascending, 3000, std::nullopt, false},
                    RegionCase{"scattered", writer::BlockOrder::Scattered, 3000, std::nullopt, false},
                    RegionCase{"exact_block", writer::BlockOrder::Ascending, 1020, std::nullopt, false},
                    RegionCase{"last_block_runs_on", writer::BlockOrder::Scattered, 3000, 2, false},
                    RegionCase{"loops_back_to_its_start", writer::BlockOrder::Scattered, 3000, std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

TEST(ChainFromRegionEdges, EmptyChainsAndBlocksWithoutPayload) {
  const std::vector<std::uint8_t> bytes(4096, 0);
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint32_t> blocks{99};
  const auto empty = take_chain_from_region({0, bytes}, 1024, 1024, 0, scratch, blocks);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_TRUE(blocks.empty());
  // A block of only a link: the file reader judges such chains.
  EXPECT_FALSE(take_chain_from_region({0, bytes}, 4, 1024, 8, scratch, blocks));
  // More bytes than the region holds can only come from repeated blocks.
  EXPECT_FALSE(take_chain_from_region({0, bytes}, 1024, 0, 4097, scratch, blocks));
}

struct CountedCase {
  std::string name;
  std::vector<std::uint8_t> input;
  std::string output;
  std::size_t consumed;
};

class DecompressCounted : public testing::TestWithParam<CountedCase> {};

TEST_P(DecompressCounted, CountsTheBytesTheDecoderRead) {
  const CountedCase& c = GetParam();
  const LrsDecodeResult result = decompress_lrs_counted(c.input);
  EXPECT_EQ(std::string(result.output.begin(), result.output.end()), c.output);
  EXPECT_EQ(result.consumed, c.consumed);
  EXPECT_EQ(result.output, decompress_lrs(c.input));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DecompressCounted,
    testing::Values(
        // Declared 10: three literals and one reference fill it exactly.
        CountedCase{"exact", {10, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x03, 0x05}, "abcabcabca", 10},
        // Bytes after the output is complete are never read.
        CountedCase{"trailing_bytes", {10, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x03, 0x05, 0xAA, 0xBB}, "abcabcabca", 10},
        // A reference cut short by the declared length is still read whole.
        CountedCase{"declared_shorter", {8, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x03, 0x05}, "abcabcab", 10},
        // The ending pair counts as read; what follows it does not.
        CountedCase{"ending_pair", {10, 0, 0, 0, 0x10, 'a', 'b', 'c', 0x00, 0x00, 'x'}, "abc", 10},
        // The stream runs out before the declared length.
        CountedCase{"runs_out", {10, 0, 0, 0, 0x00, 'a'}, "a", 6},
        CountedCase{"declared_length_only", {0, 0, 0, 0}, "", 4},
        CountedCase{"shorter_than_a_length", {'x', 'y', 'z'}, "xyz", 3}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace wrenfallow::dat
