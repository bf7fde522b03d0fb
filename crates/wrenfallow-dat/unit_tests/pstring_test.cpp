/*
 * Tests read_pstring_byte on a ByteCursor. Each input starts with a length count in one, two or
 * four bytes, followed by that many bytes that are decoded as text. Each case checks both the
 * decoded text and how far the cursor moved. Every short input must fail with the same plain
 * end-of-input error and leave the cursor at zero. A huge count must fail without a large
 * allocation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allocation_probe.hpp"
#include "io/io_error.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"

namespace {

using wrenfallow::dat::ByteCursor;
using wrenfallow::dat::IoError;
using wrenfallow::dat::read_pstring_byte;
using wrenfallow::dat::ReadError;

using Bytes = std::vector<std::uint8_t>;

// One passing case: the input bytes, the expected text, and consumed, which is the cursor position
// after the read. It counts the count bytes and the string bytes but no bytes past them.
struct StringCase {
  std::string name;
  Bytes bytes;
  std::string text;
  std::size_t consumed;
};

TEST(PstringTest, ReadsCountThenDecodesExactlyThatManyBytes) {
  // The cases cover both the count forms and the decoding. 0x80 0x03 is a two-byte count of three,
  // and 0xC0 0x00 0x03 0x00 is a four-byte count of three. Byte-order marks count toward the
  // length even though they are dropped from the text.
  const StringCase cases[] = {
      {"empty", {0x00}, "", 1},
      {"ABC", {0x03, 'A', 'B', 'C'}, "ABC", 4},
      {"next field untouched", {0x01, 'A', 'B', 'C'}, "A", 2},
      {"e acute through windows-1252", {0x02, 0xE9, 0x74}, "\u00E9t", 3},
      {"euro sign", {0x01, 0x80}, "\u20AC", 2},
      {"C1 control 0x81", {0x01, 0x81}, "\u0081", 2},
      {"UTF-8 mark alone", {0x03, 0xEF, 0xBB, 0xBF}, "", 4},
      {"UTF-8 mark then text", {0x05, 0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, "\u00E9", 6},
      {"UTF-16LE", {0x04, 0xFF, 0xFE, 0x41, 0x00}, "A", 5},
      {"UTF-16BE", {0x04, 0xFE, 0xFF, 0x00, 0x41}, "A", 5},
      {"two-byte count", {0x80, 0x03, 'A', 'B', 'C'}, "ABC", 5},
      {"four-byte count", {0xC0, 0x00, 0x03, 0x00, 'A', 'B', 'C'}, "ABC", 7},
      {"NUL inside", {0x03, 'A', 0x00, 'B'}, std::string("A\0B", 3), 4},
  };
  for (const StringCase& c : cases) {
    ByteCursor cursor(c.bytes);
    const auto text = read_pstring_byte(cursor);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
    EXPECT_EQ(cursor.position(), c.consumed) << c.name;
  }
}

TEST(PstringTest, LongStringWithTwoByteCount) {
  // 0x81 0x2C gives 300 (0x012C), so the two count bytes plus 300 text bytes leave the cursor at
  // 302.
  Bytes bytes = {0x81, 0x2C};  // 300
  bytes.insert(bytes.end(), 300, 'x');
  ByteCursor cursor(bytes);
  EXPECT_EQ(read_pstring_byte(cursor), std::string(300, 'x'));
  EXPECT_EQ(cursor.position(), 302u);
}

struct FailCase {
  std::string name;
  Bytes bytes;
};

TEST(PstringTest, ShortInputFailsWithThePlainEndOfInputError) {
  const FailCase cases[] = {
      {"empty input", {}},
      {"cut two-byte count", {0x81}},
      {"cut four-byte count", {0xC0, 0x00, 0x00}},
      {"count larger than what remains", {0x05, 0x41, 0x42}},
      {"one byte short", {0x03, 'A', 'B'}},
      {"count but no bytes", {0x01}},
      {"two-byte count, bytes missing", {0x80, 0x02, 'A'}},
  };
  // Every short input must give this one frameless error, whether it is cut inside the count or
  // inside the text.
  const ReadError expected = ReadError::plain(IoError::unexpected_eof());
  for (const FailCase& c : cases) {
    ByteCursor cursor(c.bytes);
    const auto text = read_pstring_byte(cursor);
    ASSERT_FALSE(text.has_value()) << c.name;
    EXPECT_EQ(text.error(), expected) << c.name;
    EXPECT_EQ(text.error().display(), "failed to fill whole buffer") << c.name;
    // A failed read must not leave the cursor partway through the count or the text.
    EXPECT_EQ(cursor.position(), 0u) << c.name << ": a failed read leaves the cursor in place";
  }
}

TEST(PstringTest, HugeCountIsRefusedBeforeAnythingIsAllocated) {
  // 0x3FFFFFFF bytes announced, two present.
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B'};
  ByteCursor cursor(bytes);
  AllocationProbe probe;
  const auto text = read_pstring_byte(cursor);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), ReadError::plain(IoError::unexpected_eof()));
  // The four 0xFF bytes announce 0x3FFFFFFF bytes with only two present. The probe's largest
  // request must stay under 1024 bytes, so a failing read may not reserve the announced count up
  // front.
  EXPECT_LT(probe.largest_request(), 1024u);
}

}  // namespace
