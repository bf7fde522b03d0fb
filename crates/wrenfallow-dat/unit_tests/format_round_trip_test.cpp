// Each on-disk structure's encoder and decoder, run against each other: what
// is written reads back as the same value, in exactly the stored size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/block_link.hpp"
#include "format/compressed_u32.hpp"
#include "format/directory_entry.hpp"
#include "format/directory_node.hpp"
#include "format/header.hpp"
#include "format/pstring.hpp"
#include "io/file_source.hpp"
#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"

namespace wrenfallow::dat::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Derives all six fields from one seed by different operations, so fields differ from each other
// and between seeds; seed 1 gives bit_flags 0x80000000, id 0x01010101, offset 0x00ABCDF0, size
// 0xFFFFFFFE, timestamp 0x100, version 0.
DatFileEntry distinct_entry(std::uint32_t seed) {
  DatFileEntry entry;
  entry.bit_flags = seed ^ 0x80000001U;
  entry.id = seed * 0x01010101U;
  entry.offset = seed + 0x00ABCDEFU;
  entry.size = ~seed;
  entry.timestamp = seed << 8;
  entry.version = seed >> 1;
  return entry;
}

TEST(FormatRoundTrip, HeaderReadsBackFromItsStoredBytes) {
  DatHeader header;
  std::uint32_t value = 0x11223344;
  // Walks the sixteen listed fields through member pointers and gives each its own value, stepped
  // by 0x01010101 (magic 0x11223344, block_size 0x12233445, and so on), so an encoder or decoder
  // that swaps two fields fails the comparison.
  for (std::uint32_t DatHeader::*field :
       {&DatHeader::magic, &DatHeader::block_size, &DatHeader::file_size, &DatHeader::dataset, &DatHeader::subset,
        &DatHeader::free_head, &DatHeader::free_tail, &DatHeader::free_count, &DatHeader::root_offset,
        &DatHeader::new_lru, &DatHeader::old_lru, &DatHeader::use_lru, &DatHeader::master_map_id,
        &DatHeader::engine_version, &DatHeader::game_version, &DatHeader::version_minor}) {
    header.*field = value;
    value += 0x01010101;
  }
  // Version bytes run 0xF0, 0xF1, 0xF2 and on, distinct from the bytes of the numeric fields.
  for (std::uint8_t i = 0; i < kVersionStringLength; ++i) header.version_string.push_back(0xF0 ^ i);

  // The header sits after kDatHeaderOffset filler bytes of 0xEE, so a reader that started at file
  // offset 0 instead of the source's offset would decode filler.
  Bytes file(kDatHeaderOffset, 0xEE);
  const auto stored = encode_header(header);
  file.insert(file.end(), stored.begin(), stored.end());
  const test_support::TempFile temp(file);
  auto opened = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(opened.has_value());
  FileSource source(*opened, kDatHeaderOffset);
  const auto read = read_header(source);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, header);
  // The source must advance by exactly kHeaderSize: reading fewer or more bytes than were stored
  // fails here even when the values match.
  EXPECT_EQ(source.position(), kDatHeaderOffset + kHeaderSize);
}

TEST(FormatRoundTrip, EntryAndNodeReadBackFromTheirStoredBytes) {
  // Branches 0x1000, 0x1007, 0x100E and on differ per slot, so a branch read from the wrong index
  // shows.
  std::array<std::uint32_t, kBranchCount> branches{};
  for (std::size_t i = 0; i < kBranchCount; ++i) branches[i] = static_cast<std::uint32_t>(0x1000 + 7 * i);
  std::vector<DatFileEntry> entries(kEntryCapacity);
  for (std::uint32_t i = 0; i < kEntryCapacity; ++i) entries[i] = distinct_entry(i + 1);

  // A count that disagrees with the entries stored is written as given.
  for (const std::uint32_t count : {0U, 3U, 61U, 62U}) {
    // Only min(count, kEntryCapacity) entries are passed, yet count itself goes to encode_node
    // unchanged, and entry_count must read it back as given, including 0 with no entries.
    const std::span<const DatFileEntry> stored(entries.data(), std::min<std::size_t>(count, kEntryCapacity));
    const Bytes bytes = encode_node(branches, count, stored);
    // The node is kNodeBytes long whatever the count, unused entry space included.
    ASSERT_EQ(bytes.size(), kNodeBytes);
    const NodeView view(bytes);
    EXPECT_EQ(view.entry_count(), count);
    for (std::size_t i = 0; i < kBranchCount; ++i) EXPECT_EQ(view.branch(i), branches[i]) << i;
    // Entries are read in sequence from one cursor, each read advancing it past one stored entry.
    ByteCursor cursor = view.entries();
    for (const DatFileEntry& entry : stored) {
      const auto read = read_entry(cursor);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(*read, entry);
    }
    // Unused slots are zeros.
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(kEntriesAt + stored.size() * kEntryBytes),
                            bytes.end(), [](std::uint8_t b) { return b == 0; }))
        << count;
  }
}

TEST(FormatRoundTrip, BlockLinkIsLittleEndian) {
  std::array<std::uint8_t, kBlockLinkSize> block{};
  store_block_link(block.data(), 0x0A0B0C0D);
  // Least significant byte first in the four stored bytes.
  EXPECT_EQ(block, (std::array<std::uint8_t, 4>{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(load_block_link(block.data()), 0x0A0B0C0DU);
}

TEST(FormatRoundTrip, CompressedU32InEveryWidthThatHoldsIt) {
  // 0x7F/0x80 and 0x3FFF/0x4000 sit on either side of the width changes asserted at the end of the
  // test; 0x3FFFFFFF is the largest value listed.
  for (const std::uint32_t value : {0U, 1U, 0x7FU, 0x80U, 0x1234U, 0x3FFFU, 0x4000U, 0x01236745U, 0x3FFFFFFFU}) {
    for (const CompressedU32Width width :
         {CompressedU32Width::One, CompressedU32Width::Two, CompressedU32Width::Four}) {
      // Widths that cannot hold the value are skipped rather than expected to fail.
      if (!fits(value, width)) continue;
      Bytes bytes;
      append_compressed_u32(bytes, value, width);
      // A following byte that the decoder must leave unread.
      bytes.push_back(0xAB);  // the next field
      // The width enum's value is its byte count: the encoding takes exactly that many bytes
      // before the trailing one.
      EXPECT_EQ(bytes.size(), static_cast<std::size_t>(width) + 1) << value;
      ByteCursor cursor(bytes);
      const auto read = decode_compressed_u32(cursor);
      ASSERT_TRUE(read.has_value()) << value;
      EXPECT_EQ(*read, value);
      // decode_compressed_u32 is not told the width, so it must recover it from the stored bytes
      // and stop right after them.
      EXPECT_EQ(cursor.position(), static_cast<std::size_t>(width)) << value;
    }
    // shortest_width never picks a width too small for the value.
    EXPECT_TRUE(fits(value, shortest_width(value))) << value;
  }
  EXPECT_EQ(shortest_width(0x7F), CompressedU32Width::One);
  EXPECT_EQ(shortest_width(0x80), CompressedU32Width::Two);
  EXPECT_EQ(shortest_width(0x4000), CompressedU32Width::Four);
}

TEST(FormatRoundTrip, StringFieldKeepsItsBytes) {
  // Empty text, plain text, bytes above 0x7F with a zero byte inside (kept by the explicit length
  // 6) and a 128-byte run of 'q'.
  for (const std::string& text : {std::string(), std::string("abc"), std::string("\xEF\xBB\xBF\xFF\x00z", 6),
                                  std::string(0x80, 'q')}) {
    for (const CompressedU32Width width : {CompressedU32Width::Two, CompressedU32Width::Four}) {
      Bytes bytes;
      append_pstring(bytes, text, width);
      ByteCursor cursor(bytes);
      const auto read = read_pstring_bytes(cursor);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(std::string(read->begin(), read->end()), text);
      // The field is consumed whole, length and bytes, with nothing left over.
      EXPECT_EQ(cursor.remaining(), 0U);
    }
  }
}

}  // namespace
}  // namespace wrenfallow::dat::format
