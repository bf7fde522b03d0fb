/*
 * Exercises DualDidMapper::read_le, the decoder of a record made of an id and four maps (client
 * and server, enum-to-id and enum-to-name), with encode_dual_did_mapper as the writer. In that
 * record each map is preceded by a numbering-type byte and a compressed count. Hand-built byte
 * records pin the layout, and encoder-built records vary the compressed forms, repeat keys and mix
 * text encodings. Truncation, damaged-count and random-garbage sweeps check three things: every
 * failure is the one end-of-input error, the cursor ends where it started, and AllocationProbe
 * sees no allocation out of proportion to the input.
 */
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "allocation_probe.hpp"
#include "io/io_error.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

namespace {

using wrenfallow::dat::ByteCursor;
using wrenfallow::dat::DualDidMapper;
using wrenfallow::dat::IoError;
using wrenfallow::dat::ReadError;
using wrenfallow::dat::writer::append_compressed_u32;
using wrenfallow::dat::writer::CompressedU32Form;
using wrenfallow::dat::writer::DualDidMapperEntries;
using wrenfallow::dat::writer::DualDidMapperForms;
using wrenfallow::dat::writer::encode_dual_did_mapper;

using Bytes = std::vector<std::uint8_t>;

// One shared instance of the decoder's end-of-input failure: a plain ReadError with no frames,
// whose display is "failed to fill whole buffer". Failures are compared to it with ==, so an added
// frame or a different IO kind would fail the check.
const ReadError& end_of_input() {
  static const ReadError error = ReadError::plain(IoError::unexpected_eof());
  return error;
}

// The 28-byte record: id 0x27000001, client ids {10: 20}, client names
// {10: "ABC"}, both server maps empty, numbering types 5 to 8.
const Bytes kWorkedExample = {
    0x01, 0x00, 0x00, 0x27,                          // id
    0x05, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,  // client ids
    0x06, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x41, 0x42, 0x43,  // client names
    0x07, 0x00,                                      // server ids
    0x08, 0x00,                                      // server names
};

// The decoded form of kWorkedExample; the two server maps stay default-constructed, which is what
// their 0x00 counts must decode to.
DualDidMapper worked_example_record() {
  DualDidMapper expected;
  expected.id = 0x27000001;
  expected.client_id_numbering_type = 5;
  expected.client_enum_to_id = {{10, 20}};
  expected.client_name_numbering_type = 6;
  expected.client_enum_to_name = {{10, "ABC"}};
  expected.server_id_numbering_type = 7;
  expected.server_name_numbering_type = 8;
  return expected;
}

// The same record as writer input, so the encoder test can require kWorkedExample back byte for
// byte.
DualDidMapperEntries worked_example_entries() {
  DualDidMapperEntries entries;
  entries.id = 0x27000001;
  entries.client_id_numbering_type = 5;
  entries.client_enum_to_id = {{10, 20}};
  entries.client_name_numbering_type = 6;
  entries.client_enum_to_name = {{10, "ABC"}};
  entries.server_id_numbering_type = 7;
  entries.server_name_numbering_type = 8;
  return entries;
}

// Encodes with the given forms, all defaulted when omitted. A failure is recorded as a non-fatal
// expectation and yields an empty vector, so the calling test keeps running and fails on its own
// comparisons instead of touching a missing value.
Bytes encode(const DualDidMapperEntries& entries, DualDidMapperForms forms = {}) {
  auto bytes = encode_dual_did_mapper(entries, forms);
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return bytes.value_or(Bytes{});
}

// Besides whole-record equality, looks up the single entries by key and checks that exactly the 28
// record bytes were consumed.
TEST(DualDidMapperTest, DecodesTheWorkedExample) {
  ByteCursor cursor(kWorkedExample);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value()) << record.error().display();
  EXPECT_EQ(*record, worked_example_record());
  EXPECT_EQ(record->client_enum_to_id.at(10), 20u);
  EXPECT_EQ(record->client_enum_to_name.at(10), "ABC");
  EXPECT_EQ(cursor.position(), 28u);
}

TEST(DualDidMapperTest, EncoderWritesTheWorkedExampleByteForByte) {
  EXPECT_EQ(encode(worked_example_entries()), kWorkedExample);
}

// Twelve bytes: the 4-byte id, then numbering type 0 and count 0 for each of the four maps. The
// comparison relies on a default-constructed record having zero numbering types and empty maps.
TEST(DualDidMapperTest, MinimalRecordHasFourEmptyMaps) {
  const Bytes bytes = {0x01, 0x00, 0x00, 0x27, 0, 0, 0, 0, 0, 0, 0, 0};
  ByteCursor cursor(bytes);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value());
  DualDidMapper expected;
  expected.id = 0x27000001;
  EXPECT_EQ(*record, expected);
  EXPECT_EQ(cursor.position(), 12u);
}

// With 1, 2 or 40 extra bytes appended the decoder must still return the worked example and leave
// the cursor at 28, never reading the trailer into a map.
TEST(DualDidMapperTest, StopsBeforeTrailingBytes) {
  for (const Bytes& trailer : {Bytes{0x00}, Bytes{0xFF, 0xFF}, Bytes(40, 0xAB)}) {
    Bytes bytes = kWorkedExample;
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    ByteCursor cursor(bytes);
    const auto record = DualDidMapper::read_le(cursor);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, worked_example_record());
    EXPECT_EQ(cursor.position(), 28u);
  }
}

// Three filler bytes come first and reading starts at position 3, so the cursor must end at 3 + 28
// = 31: the decoder reads from wherever the cursor stands.
TEST(DualDidMapperTest, DecodesFromTheCursorsCurrentPosition) {
  Bytes bytes = {0xEE, 0xEE, 0xEE};
  bytes.insert(bytes.end(), kWorkedExample.begin(), kWorkedExample.end());
  ByteCursor cursor(bytes);
  cursor.set_position(3);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(*record, worked_example_record());
  EXPECT_EQ(cursor.position(), 31u);
}

// The entry lists may repeat keys, and the encoder writes them as they stand. Decoding into maps
// keeps the last value per key; for example, server key 7, written with 1, 3 and 4, ends as 4,
// while key 8 keeps 2.
TEST(DualDidMapperTest, LaterDuplicateKeysReplaceEarlierOnes) {
  DualDidMapperEntries entries;
  entries.id = 0x27000002;
  entries.client_enum_to_id = {{10, 20}, {10, 30}};
  // A repeated name is decoded into the string the earlier one left: a long
  // text over a short one and a short one over a long one must both come out
  // exactly, whichever decoder (ASCII, windows-1252, a byte-order mark) wrote
  // the earlier text.
  entries.client_enum_to_name = {{1, "first"},
                                 {2, "other"},
                                 {1, "second"},
                                 {3, std::string(40, '\xE9')},
                                 {3, "\xE9t"},
                                 {4, "a"},
                                 {4, std::string(50, '\x80')},
                                 {6, "\xEF\xBB\xBF\xE2\x82\xAC\xE2\x82\xAC"},
                                 {6, "caf\xE9"}};
  entries.server_enum_to_id = {{7, 1}, {8, 2}, {7, 3}, {7, 4}};
  entries.server_enum_to_name = {{5, "x"}, {5, ""}};
  const Bytes bytes = encode(entries);

  ByteCursor cursor(bytes);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value());
  // Key 10 was written with 20 and then 30, so only 30 survives.
  EXPECT_EQ(record->client_enum_to_id, (DualDidMapper::IdMap{{10, 30}}));
  // Key 4 was first "a", then fifty 0x80 bytes, and the expected result is fifty euro signs with
  // no trace of the earlier "a".
  std::string euros;
  for (int i = 0; i < 50; ++i) euros += "\u20AC";
  EXPECT_EQ(record->client_enum_to_name, (DualDidMapper::NameMap{{1, "second"},
                                                                 {2, "other"},
                                                                 {3, "\u00E9t"},
                                                                 {4, euros},
                                                                 {6, "caf\u00E9"}}));
  EXPECT_EQ(record->server_enum_to_id, (DualDidMapper::IdMap{{7, 4}, {8, 2}}));
  // An empty later name replaces a non-empty one rather than being skipped.
  EXPECT_EQ(record->server_enum_to_name, (DualDidMapper::NameMap{{5, ""}}));
  // The whole encoded buffer, duplicates included, must be consumed.
  EXPECT_EQ(cursor.position(), bytes.size());
}

// The expected values show names taking the string-field decoding. Lone bytes 0xE9 and 0x80 become
// é and €, a UTF-8 byte-order mark is dropped before UTF-8 text, and FF FE followed by "A\0" reads
// as "A".
TEST(DualDidMapperTest, NamesAreDecodedLikeStringFields) {
  DualDidMapperEntries entries;
  entries.client_enum_to_name = {{1, "caf\xE9"}, {2, "\x80"}, {3, "\xEF\xBB\xBF\xE2\x82\xAC"}};
  // The explicit length keeps the embedded NUL byte, where a plain literal would end.
  entries.server_enum_to_name = {{4, std::string("\xFF\xFE" "A\0", 4)}};
  const Bytes bytes = encode(entries);
  ByteCursor cursor(bytes);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->client_enum_to_name,
            (DualDidMapper::NameMap{{1, "caf\u00E9"}, {2, "\u20AC"}, {3, "\u20AC"}}));
  EXPECT_EQ(record->server_enum_to_name, (DualDidMapper::NameMap{{4, "A"}}));
}

// A record touching every field kind and form, for the truncation sweeps.
DualDidMapperEntries varied_entries() {
  DualDidMapperEntries entries;
  entries.id = 0x27000A1B;
  entries.client_id_numbering_type = 1;
  entries.client_enum_to_id = {{1, 100}, {2, 200}};
  entries.client_name_numbering_type = 2;
  // Covers an empty name, a short one and a 200-byte one, so string lengths of very different
  // sizes are cut in the truncation sweeps.
  entries.client_enum_to_name = {{1, "one"}, {2, ""}, {3, std::string(200, 'z')}};
  entries.server_id_numbering_type = 3;
  // Key 0xFFFFFFFF checks the top of the 32-bit key range.
  entries.server_enum_to_id = {{0xFFFFFFFF, 0x12345678}};
  entries.server_name_numbering_type = 4;
  entries.server_enum_to_name = {{9, "\xEF\xBB\xBF\xC3\xA9"}};
  return entries;
}

// Each pair makes the encoder write some compressed values in a two- or four-byte form instead of
// the shortest one.
TEST(DualDidMapperTest, TwoAndFourByteCountsReadLikeOneByteCounts) {
  const DualDidMapperForms forms[] = {
      {CompressedU32Form::TwoByte, CompressedU32Form::Shortest},
      {CompressedU32Form::FourByte, CompressedU32Form::Shortest},
      {CompressedU32Form::Shortest, CompressedU32Form::TwoByte},
      {CompressedU32Form::FourByte, CompressedU32Form::FourByte},
  };
  // The reference is the decoded shortest encoding, not varied_entries() itself, so decoded
  // records are compared with decoded records whatever the name decoding does.
  const Bytes shortest = encode(varied_entries());
  ByteCursor shortest_cursor(shortest);
  const auto expected = DualDidMapper::read_le(shortest_cursor);
  ASSERT_TRUE(expected.has_value());
  for (const DualDidMapperForms& form : forms) {
    const Bytes bytes = encode(varied_entries(), form);
    // A longer output proves a wider form was actually used; equal decoded records then show the
    // wider values read the same.
    ASSERT_GT(bytes.size(), shortest.size());
    ByteCursor cursor(bytes);
    const auto record = DualDidMapper::read_le(cursor);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, *expected);
    EXPECT_EQ(cursor.position(), bytes.size());
  }
}

// Twenty-one bytes by hand: the id, then client ids with type 0x00, count 80 01 and the entry key
// 10 mapped to value 20 as little-endian u32s, then three empty maps as 00 00 pairs. This pins the
// two-byte count without relying on the encoder.
TEST(DualDidMapperTest, TwoByteCountOfOneByHand) {
  // The minimal record with client ids stored as 80 01 and one entry.
  const Bytes bytes = {0x01, 0x00, 0x00, 0x27, 0x00, 0x80, 0x01, 0x0A, 0x00, 0x00, 0x00,
                       0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  ByteCursor cursor(bytes);
  const auto record = DualDidMapper::read_le(cursor);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->client_enum_to_id, (DualDidMapper::IdMap{{10, 20}}));
  EXPECT_EQ(cursor.position(), bytes.size());
}

// Feeds every strict prefix of a record, from empty to one byte short. Each must fail with the
// end-of-input error, whose display text is exact, and must leave the cursor rewound to 0; a
// decoder that kept its advanced position after failing would fail here.
void expect_every_cut_fails(const Bytes& record) {
  for (std::size_t cut = 0; cut < record.size(); ++cut) {
    const Bytes truncated(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
    ByteCursor cursor(truncated);
    const auto decoded = DualDidMapper::read_le(cursor);
    ASSERT_FALSE(decoded.has_value()) << "cut at " << cut << " of " << record.size();
    EXPECT_EQ(decoded.error(), end_of_input()) << "cut at " << cut;
    EXPECT_EQ(decoded.error().display(), "failed to fill whole buffer") << "cut at " << cut;
    EXPECT_EQ(cursor.position(), 0u) << "cut at " << cut;
  }
}

// The three records put cuts inside ids, counts of each width, keys, values and string bodies.
TEST(DualDidMapperTest, EveryTruncationFailsWithTheEndOfInputError) {
  expect_every_cut_fails(kWorkedExample);
  expect_every_cut_fails(encode(varied_entries()));
  expect_every_cut_fails(encode(varied_entries(), {CompressedU32Form::FourByte,
                                                   CompressedU32Form::TwoByte}));
}

// Each map in turn claims 0x3FFFFFFF entries while only a few bytes follow.
TEST(DualDidMapperTest, DamagedCountsFailWithoutMatchingAllocations) {
  // For map k, maps before k get a type and a zero count, map k gets a count of 0x3FFFFFFF and the
  // loop stops, so later maps are never written.
  for (int damaged_map = 0; damaged_map < 4; ++damaged_map) {
    Bytes bytes = {0x01, 0x00, 0x00, 0x27};
    for (int map = 0; map < 4; ++map) {
      bytes.push_back(0x00);  // numbering type
      ASSERT_TRUE(append_compressed_u32(bytes, map == damaged_map ? 0x3FFFFFFF : 0,
                                        CompressedU32Form::Shortest));
      if (map == damaged_map) break;
    }
    // Some well-formed entries, then the end.
    for (int entry = 0; entry < 3; ++entry) {
      // Three 8-byte entries follow, far fewer than the claimed count, so decoding must run out of
      // input.
      bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00, 0x02, 'h', 'i', 0x00});
    }
    ByteCursor cursor(bytes);
    AllocationProbe probe;
    const auto record = DualDidMapper::read_le(cursor);
    ASSERT_FALSE(record.has_value()) << "map " << damaged_map;
    EXPECT_EQ(record.error(), end_of_input());
    // Reserving capacity for roughly a billion claimed entries would far exceed 4096 bytes, so
    // this bound shows storage follows the entries actually read.
    EXPECT_LT(probe.largest_request(), 4096u) << "map " << damaged_map;
  }
}

// A damaged name count with long names behind it asks for a reservation
// sized by the remaining bytes; when the allocator refuses it, decoding goes
// on without it and ends exactly as it would have.
TEST(DualDidMapperTest, RefusedReservationChangesNothing) {
  // The third zero byte is the client names' numbering type; their count of 20000 comes next.
  Bytes bytes = {0x01, 0x00, 0x00, 0x27, 0x00, 0x00, 0x00};  // id, empty client ids
  ASSERT_TRUE(append_compressed_u32(bytes, 20000, CompressedU32Form::Shortest));
  // Only three of the 20000 claimed names are present, each with a 16000-byte body. Many bytes
  // remain when the count is read, yet decoding still reaches the end.
  for (std::uint32_t key = 0; key < 3; ++key) {
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(key), 0x00, 0x00, 0x00});
    ASSERT_TRUE(wrenfallow::dat::writer::append_pstring(bytes, std::string(16000, 'n'),
                                                         CompressedU32Form::Shortest));
  }
  // The unlimited run supplies the reference error for the limited one.
  ByteCursor unlimited_cursor(bytes);
  const auto unlimited = DualDidMapper::read_le(unlimited_cursor);
  ASSERT_FALSE(unlimited.has_value());

  constexpr std::size_t kLimit = std::size_t{64} * 1024;  // above each name, below the reservation
  ByteCursor cursor(bytes);
  // This probe refuses requests above kLimit, and largest_request still reports the refused size,
  // which is how the next check sees that the reservation was tried.
  AllocationProbe probe(kLimit);
  const auto limited = DualDidMapper::read_le(cursor);
  EXPECT_GT(probe.largest_request(), kLimit) << "the reservation was attempted and refused";
  ASSERT_FALSE(limited.has_value());
  // The error must be the same with and without the refusal, so a refused reservation never
  // surfaces as a different failure.
  EXPECT_EQ(limited.error(), unlimited.error());
  EXPECT_EQ(limited.error(), end_of_input());
}

// Concatenates 0 to 12 pieces, each picked uniformly from kPieces, so names range from empty to
// long multi-piece mixes.
std::string random_name(std::mt19937& rng) {
  // Pieces of text in every UTF-8 length, with ASCII most common.
  static const char* const kPieces[] = {"a", "Z", " ", "_", "7", "\u00E9", "\u20AC", "\u0081",
                                        "\U0001F600", "\uFEFF", "abc", "NAME"};
  std::string name;
  const int pieces = std::uniform_int_distribution<int>(0, 12)(rng);
  for (int i = 0; i < pieces; ++i) {
    name += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(rng)];
  }
  return name;
}

// Draws the record directly as maps, so repeated keys collapse through assignment and the record
// is exactly what decoding should return. Client keys come from 0..200, making collisions likely;
// server keys span the full 32-bit range.
DualDidMapper random_record(std::mt19937& rng, int max_entries_per_map) {
  auto count = [&] { return std::uniform_int_distribution<int>(0, max_entries_per_map)(rng); };
  auto key = [&] { return std::uniform_int_distribution<std::uint32_t>(0, 200)(rng); };
  auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
  DualDidMapper record;
  record.id = rng();
  record.client_id_numbering_type = byte();
  record.client_name_numbering_type = byte();
  record.server_id_numbering_type = byte();
  record.server_name_numbering_type = byte();
  for (int i = count(); i > 0; --i) record.client_enum_to_id[key()] = rng();
  for (int i = count(); i > 0; --i) record.client_enum_to_name[key()] = random_name(rng);
  for (int i = count(); i > 0; --i) record.server_enum_to_id[rng()] = rng();
  for (int i = count(); i > 0; --i) record.server_enum_to_name[rng()] = random_name(rng);
  return record;
}

// Picks the two forms independently, with rng() % 3 indexing the three forms.
DualDidMapperForms random_forms(std::mt19937& rng) {
  constexpr CompressedU32Form kForms[] = {CompressedU32Form::Shortest, CompressedU32Form::TwoByte,
                                          CompressedU32Form::FourByte};
  return {kForms[rng() % 3], kForms[rng() % 3]};
}

// A fixed seed keeps the 300 rounds reproducible. Each round encodes a random record with random
// forms and requires the same record back and the whole buffer consumed.
TEST(DualDidMapperTest, RandomRecordsRoundTripThroughTheEncoder) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    const DualDidMapper original = random_record(rng, 40);
    const auto bytes = encode_dual_did_mapper(original, random_forms(rng));
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    ByteCursor cursor(*bytes);
    const auto decoded = DualDidMapper::read_le(cursor);
    ASSERT_TRUE(decoded.has_value()) << "round " << round;
    EXPECT_EQ(*decoded, original) << "round " << round;
    EXPECT_EQ(cursor.position(), bytes->size()) << "round " << round;
  }
}

// Whatever the bytes, decoding ends with a record or the end-of-input error,
// and never asks for memory out of proportion to the input.
void expect_contained(const Bytes& bytes) {
  ByteCursor cursor(bytes);
  // Watches each allocation made during this one decode.
  AllocationProbe probe;
  const auto record = DualDidMapper::read_le(cursor);
  // A success may stop short of the end, since random bytes can leave a trailer.
  if (record) {
    EXPECT_LE(cursor.position(), bytes.size());
  } else {
    EXPECT_EQ(record.error(), end_of_input());
    // A failure must leave the cursor where it started.
    EXPECT_EQ(cursor.position(), 0u);
  }
  // The bound grows linearly: 32 bytes per input byte plus 4096, so a 96-byte input may request at
  // most 32 × 96 + 4096 = 7168 bytes at once.
  EXPECT_LE(probe.largest_request(), 32 * bytes.size() + 4096) << bytes.size() << " input bytes";
}

// Two phases: 2000 random strings of 0 to 96 bytes, then 200 encoded records, each with one to
// four bytes overwritten at random positions and checked at every cut.
TEST(DualDidMapperTest, RandomGarbageAndDamagedRecordsNeverEscapeTheirInput) {
  std::mt19937 rng(77);
  for (int round = 0; round < 2000; ++round) {
    Bytes garbage(std::uniform_int_distribution<std::size_t>(0, 96)(rng));
    for (auto& b : garbage) b = static_cast<std::uint8_t>(rng());
    expect_contained(garbage);
  }
  for (int round = 0; round < 200; ++round) {
    auto bytes = encode_dual_did_mapper(random_record(rng, 6), random_forms(rng));
    ASSERT_TRUE(bytes.has_value());
    const int damage = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int i = 0; i < damage; ++i) {
      (*bytes)[rng() % bytes->size()] = static_cast<std::uint8_t>(rng());
    }
    // The cut runs up to and including the size, so the full damaged record is checked as well as
    // its prefixes.
    for (std::size_t cut = 0; cut <= bytes->size(); ++cut) {
      expect_contained(Bytes(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
}

}  // namespace
