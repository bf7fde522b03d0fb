// Taking block chains from file bytes read earlier: the same bytes and
// blocks as reading them from the file, or a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/io/chain_in_region.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace wrenfallow::dat {
namespace {

using test_support::TempFile;
using writer::ArchiveBuilder;
using writer::ChainRef;
using writer::DirectoryNode;
using writer::Location;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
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
  EXPECT_TRUE(empty.has_value() && empty->empty());
  EXPECT_TRUE(blocks.empty());
  // A block of only a link: the file reader judges such chains.
  EXPECT_FALSE(take_chain_from_region({0, bytes}, 4, 1024, 8, scratch, blocks));
  // More bytes than the region holds can only come from repeated blocks.
  EXPECT_FALSE(take_chain_from_region({0, bytes}, 1024, 0, 4097, scratch, blocks));
}

}  // namespace
}  // namespace wrenfallow::dat
