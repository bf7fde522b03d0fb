#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "allocation_probe.hpp"
#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace wrenfallow::dat {
namespace {

using writer::ArchiveBuilder;
using writer::ArchiveImage;
using writer::BlockOrder;
using writer::ChainOptions;
using writer::ChainRef;
using writer::EntryRecord;
using writer::Location;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kId = 0x0E000001;

// Bytes that differ from block to block and from the links between them.
Bytes pattern(std::size_t n, std::uint8_t seed = 1) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed + i / 251) & 0xFF);
  return bytes;
}

// One entry, kId, whose stored bytes are `payload` laid out as `options` say,
// with a directory record that may claim another size or other flags. The
// directory node itself is one contiguous block, so that hostile block sizes
// in the header leave it readable.
struct OneEntry {
  std::uint32_t header_block_size = 1024;
  Bytes payload;
  ChainOptions options = {};
  bool link_to_itself = false;  // the chain's last link leads back to its first block
  std::optional<std::uint32_t> size = std::nullopt;
  std::uint32_t bit_flags = 0;

  OneEntry(std::uint32_t block_size, Bytes bytes) : header_block_size(block_size), payload(std::move(bytes)) {}
  OneEntry laid_out(ChainOptions chain) && {
    options = chain;
    return std::move(*this);
  }
  OneEntry looping() && {
    link_to_itself = true;
    return std::move(*this);
  }
  OneEntry claiming(std::uint32_t stored_size) && {
    size = stored_size;
    return std::move(*this);
  }
  OneEntry flagged(std::uint32_t flags) && {
    bit_flags = flags;
    return std::move(*this);
  }

  struct Built {
    ArchiveImage image;
    std::uint32_t offset = 0;  // the chain's first block
  };

  Built build() const {
    ArchiveBuilder builder;
    builder.header().block_size = header_block_size;
    if (header_block_size < 256) builder.set_layout_block_size(1024);
    const ChainRef chain = builder.reserve_chain();
    ChainOptions chain_options = options;
    if (link_to_itself) chain_options.last_link = chain;
    builder.define_chain(chain, payload, chain_options);
    EntryRecord record;
    record.id = kId;
    record.offset = chain;
    record.size = size.value_or(static_cast<std::uint32_t>(payload.size()));
    record.bit_flags = bit_flags;
    ChainOptions node_chain;
    node_chain.max_blocks = 1;
    builder.header().root_offset = builder.add_directory({record}, node_chain);
    auto image = builder.build();
    EXPECT_TRUE(image.has_value()) << image.error().message;
    return {*image, image->offset_of(chain)};
  }
};

DatResult<Bytes> fetch(const ArchiveImage& image, std::uint32_t id = kId) {
  const test_support::TempFile file(image.bytes);
  const auto db = DatDatabase::open(file.path());
  if (!db) return std::unexpected(db.error());
  return db->get_file(id);
}

// The stored bytes of kId's chain read with the overload that lists the
// blocks it read, and that list.
struct ChainRead {
  DatResult<Bytes> bytes;
  std::vector<std::uint32_t> blocks;
};

ChainRead read_listing_blocks(const ArchiveImage& image) {
  const test_support::TempFile file(image.bytes);
  const auto db = DatDatabase::open(file.path());
  if (!db) return {std::unexpected(db.error()), {}};
  const DatFileEntry& entry = db->files().at(kId);
  ChainRead read{Bytes{}, {0xBAD}};  // the list is cleared first
  read.bytes = db->read_file_data(entry.offset, entry.size, read.blocks);
  return read;
}

struct ReadCase {
  const char* name;
  OneEntry entry;
  std::size_t blocks;  // how many blocks the writer laid the chain out in
  // The expected content; by default the payload itself.
  std::function<Bytes(const OneEntry::Built&)> expected;
};

ChainOptions scattered() {
  ChainOptions options;
  options.order = BlockOrder::Scattered;
  return options;
}

ChainOptions at_most(std::uint32_t blocks, BlockOrder order = BlockOrder::Ascending) {
  ChainOptions options;
  options.max_blocks = blocks;
  options.order = order;
  return options;
}

ChainOptions ending_with(Location last_link) {
  ChainOptions options;
  options.last_link = last_link;
  return options;
}

std::vector<ReadCase> read_cases() {
  return {
      {"1716 bytes in two blocks of 1024: 1020 then 696", OneEntry(1024, pattern(1716)), 2, nullptr},
      {"1716 bytes in seven blocks of 256: 6 x 252 then 204", OneEntry(256, pattern(1716)), 7, nullptr},
      {"blocks in reverse file order, 1024", OneEntry(1024, pattern(1716)).laid_out(scattered()), 2, nullptr},
      {"blocks in reverse file order, 256", OneEntry(256, pattern(1716)).laid_out(scattered()), 7, nullptr},
      {"an exact fit ends the chain; its garbage link is not followed",
       OneEntry(1024, pattern(1020)).laid_out(ending_with(Location(0xFFFFFFF0))), 1, nullptr},
      {"an exact fit over three blocks; the last link points past the file",
       OneEntry(256, pattern(756)).laid_out(ending_with(Location::end_of_file())), 3, nullptr},
      {"a last block (link 0) gives all the rest contiguously", OneEntry(1024, pattern(3000)).laid_out(at_most(1)), 1, nullptr},
      {"two linked blocks, then a long contiguous last block", OneEntry(256, pattern(3000)).laid_out(at_most(2)), 2, nullptr},
      {"the same with the blocks scattered", OneEntry(256, pattern(3000)).laid_out(at_most(2, BlockOrder::Scattered)), 2, nullptr},
      {"a size of 0 reads nothing", OneEntry(1024, {}), 1, nullptr},
      {"a size of 0 flagged compressed decompresses to nothing",
       OneEntry(1024, {}).flagged(1), 1, nullptr},
      {"1 MiB in blocks of 1024 (read in several runs)", OneEntry(1024, pattern(1 << 20, 3)), 1029, nullptr},
      {"1 MiB in blocks of 1024, scattered", OneEntry(1024, pattern(1 << 20, 5)).laid_out(scattered()), 1029, nullptr},
      {"1 MiB in blocks of 256", OneEntry(256, pattern(1 << 20, 9)), 4162, nullptr},
      {"a size beyond the last block's payload reads on past its end",
       OneEntry(1024, pattern(500)).laid_out(at_most(1)).claiming(1500),
       1,
       [](const OneEntry::Built& built) {
         const auto* start = built.image.bytes.data() + built.offset + 4;
         return Bytes(start, start + 1500);
       }},
      {"a chain linking back to itself gives its payload again, as linked",
       OneEntry(256, pattern(252)).looping().claiming(600),
       1,
       [](const OneEntry::Built&) {
         Bytes expected = pattern(252);
         const Bytes once = pattern(252);
         expected.insert(expected.end(), once.begin(), once.end());
         expected.insert(expected.end(), once.begin(), once.begin() + 96);
         return expected;
       }},
  };
}

TEST(BlockChains, PayloadIsCollectedAlongTheChain) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.name);
    const OneEntry::Built built = c.entry.build();
    ASSERT_EQ(built.image.chains.front().block_offsets.size(), c.blocks);
    const auto content = fetch(built.image);
    ASSERT_TRUE(content.has_value()) << content.error().display();
    const Bytes expected = c.expected ? c.expected(built) : c.entry.payload;
    EXPECT_TRUE(*content == expected) << "got " << content->size() << " bytes, expected " << expected.size();
  }
}

// The chain walk exactly as the format states it, over an archive's bytes in
// memory: the reference the reader's faster paths must agree with.
// With `blocks`, each block it visits is listed there.
Bytes walk_reference(const Bytes& file, std::uint32_t block_size, std::uint32_t offset, std::uint32_t size,
                     std::vector<std::uint32_t>* blocks = nullptr) {
  Bytes out;
  std::uint64_t current = offset;
  const auto u32_at = [&](std::uint64_t at) {
    return static_cast<std::uint32_t>(file.at(at) | file.at(at + 1) << 8 | file.at(at + 2) << 16 |
                                      static_cast<std::uint32_t>(file.at(at + 3)) << 24);
  };
  while (out.size() < size) {
    const std::uint32_t next = u32_at(current);
    if (blocks != nullptr) blocks->push_back(static_cast<std::uint32_t>(current));
    const std::size_t take = next == 0 ? size - out.size() : std::min<std::size_t>(size - out.size(), block_size - 4);
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(current + 4),
               file.begin() + static_cast<std::ptrdiff_t>(current + 4 + take));
    current = next;
  }
  return out;
}

// Links changed inside a long contiguous chain (one skipping a block, one
// jumping back, one ending the chain early) send the reader off its fast path
// mid-way; what it returns must still be what the walk gives.
TEST(BlockChains, AChainThatLeavesItsContiguousRunMidway) {
  for (const std::uint32_t block_size : {256U, 1024U}) {
    SCOPED_TRACE(block_size);
    OneEntry::Built built = OneEntry(block_size, pattern(1 << 20, 7)).build();
    const std::vector<std::uint32_t>& blocks = built.image.chains.front().block_offsets;
    const auto set_link = [&](std::size_t block, std::uint32_t value) {
      for (int b = 0; b < 4; ++b) built.image.bytes[blocks[block] + b] = static_cast<std::uint8_t>(value >> (8 * b));
    };
    set_link(300, blocks[302]);   // skip one block
    set_link(700, blocks[650]);   // go back fifty blocks
    set_link(900, 0);             // end here: the rest is read contiguously
    std::vector<std::uint32_t> expected_blocks;
    const Bytes expected = walk_reference(built.image.bytes, block_size, built.offset, 1 << 20, &expected_blocks);
    const auto content = fetch(built.image);
    ASSERT_TRUE(content.has_value()) << content.error().display();
    EXPECT_TRUE(*content == expected);
    EXPECT_FALSE(*content == pattern(1 << 20, 7));  // the changes did change the content
    const ChainRead listed = read_listing_blocks(built.image);
    ASSERT_TRUE(listed.bytes.has_value());
    EXPECT_TRUE(*listed.bytes == expected);
    EXPECT_EQ(listed.blocks, expected_blocks);
  }
}

// One link changed in a 1 MiB chain of adjacent blocks, at the first block, on
// either side of the places where the reader checks a batch of links or starts
// another read, and at the last blocks: the reader must leave its fast path at
// exactly that block, and the chain's last link must never be followed.
TEST(BlockChains, ALinkChangedAnywhereInALongChainIsFollowed) {
  struct Case {
    std::uint32_t block_size;
    std::vector<std::size_t> blocks;  // which block's link is changed, one per read
  };
  const std::vector<Case> cases = {
      {1024, {0, 1, 63, 64, 65, 342, 343, 685, 686, 1027, 1028}},
      {256, {0, 127, 128, 1387, 1388, 2775, 2776, 4160, 4161}},
  };
  enum class Change { EndsHere, LinksToItself };
  for (const Case& c : cases) {
    OneEntry::Built built = OneEntry(c.block_size, pattern(1 << 20, 11)).build();
    const std::vector<std::uint32_t> chain = built.image.chains.front().block_offsets;
    const Bytes original = built.image.bytes;
    for (const std::size_t block : c.blocks) {
      for (const Change change : {Change::EndsHere, Change::LinksToItself}) {
        const bool last = block + 1 == chain.size();
        SCOPED_TRACE(::testing::Message() << "block size " << c.block_size << ", block " << block
                                          << (change == Change::EndsHere ? ", link 0" : ", link to itself"));
        // The last block's link is 0 already; it is given a link to itself
        // or one past the file, neither of which may be followed.
        std::uint32_t link = chain[block];
        if (change == Change::EndsHere) link = last ? 0xFFFFFFF0 : 0;
        built.image.bytes = original;
        for (int b = 0; b < 4; ++b) built.image.bytes[chain[block] + b] = static_cast<std::uint8_t>(link >> (8 * b));

        std::vector<std::uint32_t> expected_blocks;
        const Bytes expected =
            walk_reference(built.image.bytes, c.block_size, built.offset, 1 << 20, &expected_blocks);
        EXPECT_EQ(expected == pattern(1 << 20, 11), last) << "the change changes the content, but at the end";
        const auto content = fetch(built.image);
        ASSERT_TRUE(content.has_value()) << content.error().display();
        EXPECT_TRUE(*content == expected);
        const ChainRead listed = read_listing_blocks(built.image);
        ASSERT_TRUE(listed.bytes.has_value()) << listed.bytes.error().display();
        EXPECT_TRUE(*listed.bytes == expected);
        EXPECT_EQ(listed.blocks, expected_blocks);
      }
    }
  }
}

// A long chain of adjacent blocks read from its middle after the file was cut
// short inside it: the blocks wholly in the file are read, and the read fails
// with the end-of-input error where the walk would, having listed the blocks
// whose links it read.
TEST(BlockChains, ALongChainRunningIntoTheEndOfTheFileFailsThere) {
  struct Case {
    const char* name;
    std::uint32_t block_size;
    std::size_t first;       // the block the read starts at
    std::size_t blocks;      // how many blocks' payload it asks for
    std::size_t end_block;   // the file ends in or at this block
    std::uint32_t end_into;  // this many bytes into it
  };
  const std::vector<Case> cases = {
      {"inside a payload", 1024, 300, 400, 600, 100},
      {"inside a link", 1024, 300, 400, 600, 2},
      {"at a block's start", 1024, 300, 400, 600, 0},
      {"inside a payload", 256, 1200, 1600, 2400, 100},
      {"inside a link", 256, 1200, 1600, 2400, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", block size " << c.block_size);
    OneEntry::Built built = OneEntry(c.block_size, pattern(1 << 20, 13)).build();
    const std::vector<std::uint32_t> chain = built.image.chains.front().block_offsets;
    const test_support::TempFile file(built.image.bytes);
    const auto db = DatDatabase::open(file.path());
    ASSERT_TRUE(db.has_value()) << db.error().display();
    built.image.bytes.resize(chain[c.end_block] + c.end_into);
    std::filesystem::resize_file(file.path(), built.image.bytes.size());

    const auto size = static_cast<std::uint32_t>(c.blocks * (c.block_size - 4));
    std::vector<std::uint32_t> expected_blocks;
    EXPECT_THROW(walk_reference(built.image.bytes, c.block_size, chain[c.first], size, &expected_blocks),
                 std::out_of_range);
    std::vector<std::uint32_t> listed;
    const auto read = db->read_file_data(chain[c.first], size, listed);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().display(), "IO error: failed to fill whole buffer");
    EXPECT_EQ(listed, expected_blocks);
  }
}

// The chain read that lists its blocks gives the same bytes as the plain one
// and each block it read once, in chain order (a chain looping back through
// its first block lists it again, as it reads it again).
TEST(BlockChains, AChainReadListsTheBlocksItRead) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.name);
    const OneEntry::Built built = c.entry.build();
    const std::uint32_t size = c.entry.size.value_or(static_cast<std::uint32_t>(c.entry.payload.size()));
    std::vector<std::uint32_t> expected_blocks;
    const Bytes expected =
        walk_reference(built.image.bytes, c.entry.header_block_size, built.offset, size, &expected_blocks);
    const ChainRead listed = read_listing_blocks(built.image);
    ASSERT_TRUE(listed.bytes.has_value()) << listed.bytes.error().display();
    EXPECT_TRUE(*listed.bytes == expected);
    EXPECT_EQ(listed.blocks, expected_blocks);
  }
}

// A read that fails part-way has listed the blocks it read before the failure.
TEST(BlockChains, AFailedChainReadListsTheBlocksBeforeTheFailure) {
  const OneEntry::Built built =
      OneEntry(256, pattern(756)).laid_out(ending_with(Location::end_of_file())).claiming(1000).build();
  const ChainRead listed = read_listing_blocks(built.image);
  ASSERT_FALSE(listed.bytes.has_value());
  EXPECT_EQ(listed.bytes.error().display(), "IO error: failed to fill whole buffer");
  EXPECT_EQ(listed.blocks, built.image.chains.front().block_offsets);
}

struct FlagCase {
  std::uint32_t bit_flags;
  bool decompressed;
};

// Only bit 0 of bit_flags says "compressed"; the other bits are not looked at.
TEST(BlockChains, OnlyBitZeroMeansCompressed) {
  const Bytes content = pattern(5000, 4);
  const auto stored = writer::compress_entry(content);
  ASSERT_TRUE(stored.has_value());
  for (const FlagCase c : {FlagCase{0x1, true}, FlagCase{0x3, true}, FlagCase{0x2, false}, FlagCase{0x0, false},
                           FlagCase{0xFFFFFFFE, false}}) {
    SCOPED_TRACE(c.bit_flags);
    OneEntry entry = OneEntry(1024, *stored).flagged(c.bit_flags);
    const auto fetched = fetch(entry.build().image);
    ASSERT_TRUE(fetched.has_value()) << fetched.error().display();
    EXPECT_TRUE(*fetched == (c.decompressed ? content : *stored));
  }
}

struct FailureCase {
  const char* name;
  OneEntry entry;
  // The expected display text, given where the chain starts.
  std::function<std::string(std::uint32_t offset, std::size_t file_length)> display;
};

std::string end_of_input(std::uint32_t, std::size_t) { return "IO error: failed to fill whole buffer"; }

std::vector<FailureCase> failure_cases() {
  std::vector<FailureCase> cases = {
      {"a link past the end of the file", OneEntry(1024, pattern(1020)).laid_out(ending_with(Location::end_of_file())).claiming(1500),
       end_of_input},
      {"a link into the file's last bytes", OneEntry(1024, pattern(1020)).laid_out(ending_with(Location::end_of_file().plus(-2))).claiming(1500),
       end_of_input},
      {"a last block running past the end of the file", OneEntry(1024, pattern(100)).laid_out(at_most(1)).claiming(0x0FFFFF),
       end_of_input},
      {"a 4 GiB size whose chain reaches the end of the file",
       OneEntry(1024, pattern(100)).laid_out(at_most(1)).claiming(0xFFFFFFFF), end_of_input},
      {"a 4 GiB size whose chain links back to itself",
       OneEntry(256, pattern(252)).looping().claiming(0xFFFFFF00),
       [](std::uint32_t offset, std::size_t length) {
         return "Corruption detected: block chain starting at offset " + std::to_string(offset) +
                " claims 4294967040 bytes, more than the " + std::to_string(length) + " bytes of the file";
       }},
  };
  // With a block size of 4 a linked block carries no payload, so a chain that
  // comes back to a block it has visited would never end.
  for (const std::uint32_t blocks : {1U, 2U, 5U}) {
    cases.push_back({"block size 4, a chain of payload-less blocks that loops",
                     OneEntry(4, pattern(std::size_t{1020} * blocks)).looping().claiming(100),
                     [](std::uint32_t offset, std::size_t) {
                       return "Corruption detected: block chain starting at offset " + std::to_string(offset) +
                              " loops through blocks that add no payload";
                     }});
  }
  // Below 4 a block cannot even hold its link; the walk fails at the first
  // block whose link it would follow.
  for (const std::uint32_t block_size : {0U, 1U, 2U, 3U}) {
    cases.push_back({"a block size below 4 with a linked block",
                     OneEntry(block_size, pattern(1500)),
                     [block_size](std::uint32_t, std::size_t) {
                       return "Corruption detected: block size " + std::to_string(block_size) +
                              " cannot hold the 4-byte link of a block";
                     }});
  }
  return cases;
}

TEST(BlockChains, HostileChainsFailWithAClearError) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(::testing::Message() << c.name << " (block size " << c.entry.header_block_size << ")");
    const OneEntry::Built built = c.entry.build();
    AllocationProbe probe;
    const auto content = fetch(built.image);
    ASSERT_FALSE(content.has_value());
    EXPECT_EQ(content.error().display(), c.display(built.offset, built.image.bytes.size()));
    // No buffer of the claimed size was ever requested.
    EXPECT_LT(probe.largest_request(), std::size_t{1} << 20);
  }
}

// Blocks may overlap: here each block starts four bytes after the previous
// one, its link the next word of a ladder, so twenty distinct blocks give
// twenty full payloads out of a few kilobytes. A size beyond the file's length
// that such a chain would deliver is refused rather than read.
TEST(BlockChains, ASizeBeyondTheFileDeliveredByOverlappingBlocksIsRefused) {
  constexpr std::uint32_t kBlocks = 20;
  const auto ladder_entry = [](std::uint32_t first_block) {
    Bytes payload(3000, 0);
    for (std::uint32_t i = 0; i + 1 < kBlocks; ++i) {
      const std::uint32_t next = first_block + 4 * (i + 2);
      for (int b = 0; b < 4; ++b) payload[4 * i + b] = static_cast<std::uint8_t>(next >> (8 * b));
    }
    return OneEntry(1024, payload).claiming(kBlocks * 1020);
  };
  // The layout does not depend on the payload's bytes: build once to learn
  // where the chain lands, then again with the ladder in place.
  const std::uint32_t first_block = ladder_entry(0).build().offset;
  OneEntry entry = ladder_entry(first_block);
  ChainOptions one_block = at_most(1);
  one_block.last_link = Location(first_block + 4);
  entry = std::move(entry).laid_out(one_block);
  const OneEntry::Built built = entry.build();
  ASSERT_EQ(built.offset, first_block);
  ASSERT_LT(built.image.bytes.size(), kBlocks * 1020);

  const auto content = fetch(built.image);
  ASSERT_FALSE(content.has_value());
  EXPECT_EQ(content.error().display(), "Corruption detected: block chain starting at offset " +
                                           std::to_string(first_block) + " claims 20400 bytes, more than the " +
                                           std::to_string(built.image.bytes.size()) + " bytes of the file");
}

// Small block sizes are not refused as such: a chain that never follows a
// link needs no payload size, and with block size 4 a chain whose links end
// in a last block reads that block's bytes.
TEST(BlockChains, SmallBlockSizesWorkWhereTheChainAllows) {
  OneEntry single = OneEntry(3, pattern(600)).laid_out(at_most(1));
  auto fetched = fetch(single.build().image);
  ASSERT_TRUE(fetched.has_value()) << fetched.error().display();
  EXPECT_TRUE(*fetched == single.payload);

  OneEntry linked = OneEntry(4, pattern(2000)).claiming(100);
  const OneEntry::Built built = linked.build();
  ASSERT_EQ(built.image.chains.front().block_offsets.size(), 2U);
  fetched = fetch(built.image);
  ASSERT_TRUE(fetched.has_value()) << fetched.error().display();
  const auto* last_payload = built.image.bytes.data() + built.image.chains.front().block_offsets[1] + 4;
  EXPECT_TRUE(*fetched == Bytes(last_payload, last_payload + 100));
}

TEST(BlockChains, ReadFileDataOfSizeZeroReadsNothing) {
  const OneEntry::Built built = OneEntry(1024, pattern(10)).build();
  const test_support::TempFile file(built.image.bytes);
  const auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value());
  const auto nothing = db->read_file_data(0xFFFFFFF0, 0);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_TRUE(nothing->empty());
  const auto missing = db->get_file(kId + 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().debug(), "NotFound(234881026)");
}

// Payload must start below 4 GiB, where a 32-bit link can name it: a block
// within four bytes of the top of that range fails, in a file that really
// reaches past 4 GiB (sparse, so it costs no disk). In a small file the same
// block fails earlier, reading its link, with the end-of-file error.
TEST(BlockChains, PayloadBeyondFourGibIsRefused) {
  struct Case {
    const char* name;
    std::uint32_t first_block;
    std::uint64_t link_at;  // where a link naming the top block is planted
  };
  const std::vector<Case> cases = {
      {"first block at the top of the range", 0xFFFFFFFC, 0},
      {"a link to the top of the range", 0, 0xFFFFFFFD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneEntry entry(1024, pattern(2000));
    OneEntry::Built built = entry.build();
    const std::uint32_t first = c.first_block != 0 ? c.first_block : built.offset;
    const test_support::TempFile file(built.image.bytes);
    auto small = DatDatabase::open(file.path());
    ASSERT_TRUE(small.has_value());
    const auto in_small = small->read_file_data(c.first_block != 0 ? first : 0xFFFFFFFD, 2000);
    ASSERT_FALSE(in_small.has_value());
    EXPECT_EQ(in_small.error().display(), "IO error: failed to fill whole buffer");

    ASSERT_EQ(::truncate(file.path().c_str(), 0x100000010LL), 0);
    const int fd = ::open(file.path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint8_t next[4] = {0x00, 0x10, 0x00, 0x00};  // some block further on
    if (c.link_at != 0) {
      // The chain's first block now links to the top of the range.
      const std::uint8_t top[4] = {0xFD, 0xFF, 0xFF, 0xFF};
      ASSERT_EQ(::pwrite(fd, top, 4, built.offset), 4);
    }
    ASSERT_EQ(::pwrite(fd, next, 4, c.first_block != 0 ? c.first_block : c.link_at), 4);
    ::close(fd);

    auto large = DatDatabase::open(file.path());
    ASSERT_TRUE(large.has_value()) << large.error().display();
    const auto in_large = large->read_file_data(first, 2000);
    ASSERT_FALSE(in_large.has_value());
    const std::uint64_t top_block = c.first_block != 0 ? c.first_block : c.link_at;
    EXPECT_EQ(in_large.error().display(), "Corruption detected: block at offset " + std::to_string(top_block) +
                                              " has its payload beyond the 4 GiB range of block links");
  }
}

}  // namespace
}  // namespace wrenfallow::dat
