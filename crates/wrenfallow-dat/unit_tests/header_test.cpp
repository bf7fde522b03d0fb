/*
 * Checks how DatDatabase::open reads the header from files built by the writer: the header is
 * encoded at offset 320 after zeros and the file is cut to a chosen length. A full 400-byte file
 * must yield every field and an empty directory, and each shorter length must fail with one
 * BinRead frame naming the field it ends in, that field's source line and the I/O message, with
 * the rendered backtrace pinned character for character. dat_kind classification is checked
 * directly on DatHeader, and an unrecognised signature must still open.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/header_fields.hpp"

namespace wrenfallow::dat {
namespace {

// Every header field with a distinct value, so a mix-up of two shows.
writer::HeaderFields distinct_fields() {
  writer::HeaderFields fields;
  fields.magic = 0x5442;
  fields.block_size = 1024;
  fields.dataset = 1;
  fields.subset = 0x11;
  fields.free_head = 0x12;
  fields.free_tail = 0x13;
  fields.free_count = 0x14;
  fields.new_lru = 0x15;
  fields.old_lru = 0x16;
  fields.use_lru = 0x17;
  fields.master_map_id = 0x18;
  fields.engine_version = 0x19;
  fields.game_version = 0x1A;
  // Version bytes 0xA0 through 0xAF, matching the expected header in the first test.
  for (std::uint8_t i = 0; i < 16; ++i) fields.version_string[i] = static_cast<std::uint8_t>(0xA0 + i);
  fields.version_minor = 0x1B;
  return fields;
}

// A file of `length` bytes: zeros, then the header at offset 320 (root 0, so
// the directory is empty), cut off at `length`.
std::vector<std::uint8_t> header_file(std::size_t length, const writer::HeaderFields& fields = distinct_fields()) {
  std::vector<std::uint8_t> bytes(320, 0);
  // The second argument is the root offset, 0 so the directory is empty, and the third becomes
  // file_size, as the expected header below shows.
  const auto header = writer::encode_header(fields, 0, 0x0BADF11E);
  bytes.insert(bytes.end(), header.begin(), header.end());
  // Shorter lengths cut the header; lengths of 320 or less leave none of it.
  bytes.resize(length);
  return bytes;
}

// 400 is the 320 zeros plus the 80 header bytes.
TEST(DatHeaderRead, AFileOfExactly400BytesHoldsTheWholeHeader) {
  const test_support::TempFile file(header_file(400));
  auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  DatHeader expected;
  expected.magic = 0x5442;
  expected.block_size = 1024;
  expected.file_size = 0x0BADF11E;
  expected.dataset = 1;
  expected.subset = 0x11;
  expected.free_head = 0x12;
  expected.free_tail = 0x13;
  expected.free_count = 0x14;
  expected.root_offset = 0;
  expected.new_lru = 0x15;
  expected.old_lru = 0x16;
  expected.use_lru = 0x17;
  expected.master_map_id = 0x18;
  expected.engine_version = 0x19;
  expected.game_version = 0x1A;
  expected.version_string = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                             0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
  expected.version_minor = 0x1B;
  // file_size is the value given to the encoder, not the real 400-byte length of the file.
  EXPECT_EQ(db->header(), expected);
  EXPECT_TRUE(db->files().empty());
}

// Expected outcome for one cut length: the field named in the error frame, the source line in that
// frame and the text of the underlying I/O error.
struct Truncation {
  std::size_t file_length;
  std::string field;
  std::uint32_t line;
  std::string io_text;
};

// Where the file ends decides which field fails: every field, cut inside it
// and right at its start.
const std::vector<Truncation> kTruncations = {
    {0, "magic", 176, "failed to fill whole buffer"},
    {320, "magic", 176, "failed to fill whole buffer"},
    {323, "magic", 176, "failed to fill whole buffer"},
    {324, "block_size", 177, "failed to fill whole buffer"},
    {330, "file_size", 178, "failed to fill whole buffer"},
    {332, "dataset", 179, "failed to fill whole buffer"},
    {339, "subset", 180, "failed to fill whole buffer"},
    {341, "free_head", 181, "failed to fill whole buffer"},
    {347, "free_tail", 182, "failed to fill whole buffer"},
    {348, "free_count", 183, "failed to fill whole buffer"},
    {355, "root_offset", 184, "failed to fill whole buffer"},
    {356, "new_lru", 185, "failed to fill whole buffer"},
    {361, "old_lru", 186, "failed to fill whole buffer"},
    {366, "use_lru", 187, "failed to fill whole buffer"},
    {371, "master_map_id", 188, "failed to fill whole buffer"},
    {372, "engine_version", 189, "failed to fill whole buffer"},
    {379, "game_version", 190, "failed to fill whole buffer"},
    {380, "version_string", 192, "not enough bytes in reader"},
    {390, "version_string", 192, "not enough bytes in reader"},
    {395, "version_string", 192, "not enough bytes in reader"},
    {396, "version_minor", 193, "failed to fill whole buffer"},
    {398, "version_minor", 193, "failed to fill whole buffer"},
};

// Fields are four bytes each from offset 320 except version_string's sixteen at 380..395, so
// length 330 keeps two bytes of file_size (328..331) and fails there, while 396 stops right at the
// start of version_minor.
TEST(DatHeaderRead, ATruncatedHeaderFailsInTheFieldWhereTheFileEnds) {
  for (const Truncation& c : kTruncations) {
    SCOPED_TRACE(c.file_length);
    const test_support::TempFile file(header_file(c.file_length));
    const auto db = DatDatabase::open(file.path());
    ASSERT_FALSE(db.has_value());
    // Any error other than BinRead makes get_if return null and stops this case.
    const auto* bin_read = db.error().get_if<DatError::BinRead>();
    ASSERT_NE(bin_read, nullptr) << db.error().debug();
    EXPECT_EQ(bin_read->error.io.display(), c.io_text);
    // A single frame: the failing field, with no enclosing frame.
    ASSERT_EQ(bin_read->error.frames.size(), 1U);
    EXPECT_EQ(bin_read->error.frames[0].message, "While parsing field '" + c.field + "' in DatHeader");
    EXPECT_EQ(bin_read->error.frames[0].source_label, "crates/wrenfallow-dat/src/lib");
    EXPECT_EQ(bin_read->error.frames[0].line, c.line);
  }
}

TEST(DatHeaderRead, AHeaderEndingInItsFirstFieldShowsTheBacktrace) {
  // 322 bytes keeps only two of magic's four bytes.
  const test_support::TempFile file(header_file(322));
  const auto db = DatDatabase::open(file.path());
  ASSERT_FALSE(db.has_value());
  // The text is compared verbatim, ANSI bold codes and box characters included, so any change to
  // how the error renders fails here.
  EXPECT_EQ(db.error().display(),
            "Binary read error: \n"
            " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
            "\n"
            " 0: \x1b[1m\x1b[1mError: failed to fill whole buffer\x1b[22m\n"
            "           \x1b[1mWhile parsing field 'magic' in DatHeader\x1b[22m\x1b[22m\n"
            "     at crates/wrenfallow-dat/src/lib:176\n"
            "\n"
            " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n"
            "\n");
}

struct KindCase {
  std::uint32_t magic;
  std::uint32_t block_size;
  std::uint32_t dataset;
  DatKind kind;
};

// Portal needs signature 0x5442, block size 1024 and dataset 1; Cell needs 0x5442, 256 and 2;
// every other combination with 0x5442 is Local, and any other signature is Unknown whatever the
// rest, including 0x4254 with its two bytes swapped and 0x5442 with bit 16 set.
TEST(DatHeaderKind, SignatureThenBlockSizeAndDataset) {
  const std::vector<KindCase> cases = {
      {0x5442, 1024, 1, DatKind::Portal},   {0x5442, 1024, 2, DatKind::Local},
      {0x5442, 1024, 0, DatKind::Local},    {0x5442, 256, 2, DatKind::Cell},
      {0x5442, 256, 1, DatKind::Local},     {0x5442, 256, 0, DatKind::Local},
      {0x5442, 512, 1, DatKind::Local},     {0x5442, 512, 2, DatKind::Local},
      {0x5442, 0, 1, DatKind::Local},       {0x5442, 0, 2, DatKind::Local},
      {0, 1024, 1, DatKind::Unknown},       {0x4254, 1024, 1, DatKind::Unknown},
      {0x4254, 256, 2, DatKind::Unknown},   {0x00005442 | 0x10000, 1024, 1, DatKind::Unknown},
  };
  for (const KindCase& c : cases) {
    // Prints the signature in hex and the others in decimal so a failing case can be found in the
    // table.
    SCOPED_TRACE(::testing::Message() << std::hex << c.magic << " " << std::dec << c.block_size << " " << c.dataset);
    DatHeader header;
    header.magic = c.magic;
    header.block_size = c.block_size;
    header.dataset = c.dataset;
    EXPECT_EQ(header.dat_kind(), c.kind);
  }
}

// The signature only affects dat_kind: open still succeeds and keeps the magic as read.
TEST(DatHeaderKind, AnUnrecognisedSignatureStillOpens) {
  writer::HeaderFields fields = distinct_fields();
  fields.magic = 0x4254;
  const test_support::TempFile file(header_file(400, fields));
  const auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  EXPECT_EQ(db->dat_kind(), DatKind::Unknown);
  EXPECT_EQ(db->header().magic, 0x4254U);
}

}  // namespace
}  // namespace wrenfallow::dat
