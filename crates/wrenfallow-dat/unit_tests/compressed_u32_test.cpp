/*
 * Tests the variable-length 32-bit integer encoding from both sides: read_compressed_u32 decoding
 * each of its one-, two- and four-byte forms from a ByteCursor, and append_compressed_u32 writing
 * them. The reader tests check how far the cursor moves on success and that it stays put on
 * failure. The writer tests compare exact bytes, then read them back, so writer and reader must
 * agree. The top two bits of the first byte pick the form (0x00–0x7F one byte, 0x80–0xBF two,
 * 0xC0–0xFF four), and its other six bits carry the value's highest bits.
 */
#include "wrenfallow/dat/utils/compressed_u32.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/io_error.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

namespace {

using wrenfallow::dat::ByteCursor;
using wrenfallow::dat::IoError;
using wrenfallow::dat::read_compressed_u32;
using wrenfallow::dat::ReadError;
using wrenfallow::dat::writer::append_compressed_u32;
using wrenfallow::dat::writer::CompressedU32Form;

using Bytes = std::vector<std::uint8_t>;

// consumed is the cursor position after the read. It can be less than bytes.size() when other
// bytes follow the value.
struct ReadCase {
  Bytes bytes;
  std::uint32_t value;
  std::size_t consumed;
};

TEST(CompressedU32Test, ReadsEachFormAndStopsAfterIt) {
  // Four-byte example: 0xC1 0x23 gives the upper half 0x0123 (the marker bits are dropped), and
  // 0x45 0x67, read little-endian, gives the lower half 0x6745, so the value is 0x01236745.
  const ReadCase cases[] = {
      {{0x00}, 0, 1},
      {{0x05}, 5, 1},
      {{0x7F}, 0x7F, 1},
      {{0x05, 0xFF}, 5, 1},  // the next field is not touched
      {{0x80, 0x80}, 0x80, 2},
      {{0x81, 0x23}, 0x0123, 2},
      {{0xBF, 0xFF}, 0x3FFF, 2},
      {{0x81, 0x23, 0x45}, 0x0123, 2},
      {{0xC0, 0x00, 0x00, 0x40}, 0x4000, 4},
      {{0xC0, 0x00, 0x40, 0x00}, 0x40, 4},
      {{0xC1, 0x23, 0x45, 0x67}, 0x01236745, 4},  // high half high byte first, low half LE
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x3FFFFFFF, 4},
      {{0xC1, 0x23, 0x45, 0x67, 0x89}, 0x01236745, 4},
      // Longer forms than the value needs are read the same.
      {{0x80, 0x00}, 0, 2},
      {{0x80, 0x05}, 5, 2},
      {{0x80, 0x7F}, 0x7F, 2},
      {{0xC0, 0x00, 0x00, 0x00}, 0, 4},
      {{0xC0, 0x00, 0x05, 0x00}, 5, 4},
      {{0xC0, 0x00, 0xFF, 0x3F}, 0x3FFF, 4},
  };
  for (const ReadCase& c : cases) {
    ByteCursor cursor(c.bytes);
    const auto value = read_compressed_u32(cursor);
    ASSERT_TRUE(value.has_value()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(*value, c.value) << testing::PrintToString(c.bytes);
    EXPECT_EQ(cursor.position(), c.consumed) << testing::PrintToString(c.bytes);
  }
}

TEST(CompressedU32Test, EveryTruncationFailsWithThePlainEndOfInputError) {
  const Bytes complete_forms[] = {
      {0x05}, {0x81, 0x23}, {0xC0, 0x00, 0x00, 0x00}, {0xC1, 0x23, 0x45, 0x67}};
  // A cut anywhere inside a value must give the same plain end-of-input error as any short read,
  // never a format error.
  const ReadError expected = ReadError::plain(IoError::unexpected_eof());
  for (const Bytes& form : complete_forms) {
    // cut runs from 0 to one less than the form's length, so the empty input and a lone first byte
    // are both covered.
    for (std::size_t cut = 0; cut < form.size(); ++cut) {
      const Bytes truncated(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(cut));
      ByteCursor cursor(truncated);
      const auto value = read_compressed_u32(cursor);
      ASSERT_FALSE(value.has_value()) << testing::PrintToString(truncated);
      EXPECT_EQ(value.error(), expected);
      EXPECT_EQ(value.error().display(), "failed to fill whole buffer");
      EXPECT_EQ(cursor.position(), 0u) << "a failed read leaves the cursor where it was";
    }
  }
}

TEST(CompressedU32Test, FailureMidwayLeavesTheCursorAtTheValue) {
  const Bytes bytes = {0x07, 0xC0, 0x00, 0x00};  // a one-byte value, then a cut four-byte one
  ByteCursor cursor(bytes);
  ASSERT_EQ(read_compressed_u32(cursor), 7u);
  // Only three bytes of the four-byte form remain, so this read fails and the cursor stays at 1,
  // just past the value that was read.
  EXPECT_FALSE(read_compressed_u32(cursor).has_value());
  EXPECT_EQ(cursor.position(), 1u);
}

struct WriteCase {
  std::uint32_t value;
  CompressedU32Form form;
  Bytes bytes;
};

TEST(CompressedU32Test, WriterProducesEachFormByteForByte) {
  const WriteCase cases[] = {
      {0, CompressedU32Form::Shortest, {0x00}},
      {0x7F, CompressedU32Form::Shortest, {0x7F}},
      {0x80, CompressedU32Form::Shortest, {0x80, 0x80}},
      {0x0123, CompressedU32Form::Shortest, {0x81, 0x23}},
      {0x3FFF, CompressedU32Form::Shortest, {0xBF, 0xFF}},
      {0x4000, CompressedU32Form::Shortest, {0xC0, 0x00, 0x00, 0x40}},
      {0x01236745, CompressedU32Form::Shortest, {0xC1, 0x23, 0x45, 0x67}},
      {0x3FFFFFFF, CompressedU32Form::Shortest, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0, CompressedU32Form::TwoByte, {0x80, 0x00}},
      {5, CompressedU32Form::TwoByte, {0x80, 0x05}},
      {0x3FFF, CompressedU32Form::TwoByte, {0xBF, 0xFF}},
      {0, CompressedU32Form::FourByte, {0xC0, 0x00, 0x00, 0x00}},
      {5, CompressedU32Form::FourByte, {0xC0, 0x00, 0x05, 0x00}},
      {0x3FFF, CompressedU32Form::FourByte, {0xC0, 0x00, 0xFF, 0x3F}},
      {0x3FFFFFFF, CompressedU32Form::FourByte, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const WriteCase& c : cases) {
    Bytes out = {0xAA};  // appends after what is there
    ASSERT_TRUE(append_compressed_u32(out, c.value, c.form).has_value()) << c.value;
    // Dropping the leading 0xAA leaves only the appended bytes. Reading them back must end exactly
    // at their end, so the writer adds nothing past the value.
    const Bytes written(out.begin() + 1, out.end());
    EXPECT_EQ(written, c.bytes) << c.value;
    ByteCursor cursor(written);
    EXPECT_EQ(read_compressed_u32(cursor), c.value);
    EXPECT_EQ(cursor.remaining(), 0u);
  }
}

TEST(CompressedU32Test, WriterRefusesValuesTheFormCannotHold) {
  // Each case is at or past a form's limit: 0x3FFF for two bytes and 0x3FFFFFFF for the longer
  // forms, whose first byte spends two bits on the marker.
  const WriteCase cases[] = {
      {0x4000, CompressedU32Form::TwoByte, {}},
      {0x40000000, CompressedU32Form::Shortest, {}},
      {0x40000000, CompressedU32Form::FourByte, {}},
      {0xFFFFFFFF, CompressedU32Form::Shortest, {}},
  };
  for (const WriteCase& c : cases) {
    Bytes out = {0xAA};
    const auto written = append_compressed_u32(out, c.value, c.form);
    ASSERT_FALSE(written.has_value()) << c.value;
    EXPECT_FALSE(written.error().empty());
    EXPECT_EQ(out, Bytes{0xAA}) << "a refused value writes nothing";
  }
}

}  // namespace
