#include "format/record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_file.hpp"

namespace wrenfallow::dat {
namespace {

struct Sample {
  std::uint32_t first = 0;
  std::vector<std::uint8_t> tag;
  std::uint32_t last = 0;
};

// The frame lines are values of the table, unrelated to where it stands.
constexpr std::uint32_t kFirstFieldLine = 700;
constexpr RecordDecl<Sample, 3> kSampleRecord{"Sample", "unit/sample", {
    u32_field("first", &Sample::first, kFirstFieldLine),
    byte_string_field("tag", &Sample::tag, 3, kFirstFieldLine + 1),
    u32_field("last", &Sample::last, kFirstFieldLine + 2),
}};

// Two bytes that do not belong to the record, then the record's 11 bytes.
const std::vector<std::uint8_t> kStored = {0xEE, 0xEE, 0x01, 0x02, 0x03, 0x84, 't', 'a', 'g', 0xFF, 0x00, 0x00, 0x80};
constexpr std::size_t kRecordStart = 2;

struct Truncation {
  std::size_t record_bytes;  // how much of the record the input holds
  std::optional<std::string> failed_field;
  std::uint32_t line = 0;
  std::string io_text;
};

const std::vector<Truncation> kTruncations = {
    {0, "first", kFirstFieldLine, "failed to fill whole buffer"},
    {3, "first", kFirstFieldLine, "failed to fill whole buffer"},
    {4, "tag", kFirstFieldLine + 1, "not enough bytes in reader"},
    {6, "tag", kFirstFieldLine + 1, "not enough bytes in reader"},
    {7, "last", kFirstFieldLine + 2, "failed to fill whole buffer"},
    {10, "last", kFirstFieldLine + 2, "failed to fill whole buffer"},
    {11, std::nullopt, 0, ""},
};

// Reads the record from the first `record_bytes` of it with `source`'s kind of
// reader, checking the outcome against `c` and that a failure leaves the
// source at the record's start.
template <class Source>
void check_truncation(Source& source, const Truncation& c) {
  auto read = read_record<kSampleRecord>(source);
  if (!c.failed_field) {
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(read->first, 0x84030201U);
    EXPECT_EQ(read->tag, (std::vector<std::uint8_t>{'t', 'a', 'g'}));
    EXPECT_EQ(read->last, 0x800000FFU);
    EXPECT_EQ(source.position(), kRecordStart + 11);
    return;
  }
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().io.display(), c.io_text);
  ASSERT_EQ(read.error().frames.size(), 1U);
  EXPECT_EQ(read.error().frames[0].message, "While parsing field '" + *c.failed_field + "' in Sample");
  EXPECT_EQ(read.error().frames[0].source_label, "unit/sample");
  EXPECT_EQ(read.error().frames[0].line, c.line);
  EXPECT_EQ(source.position(), kRecordStart);
}

TEST(RecordReader, ReadsFieldsInOrderFromMemory) {
  for (const Truncation& c : kTruncations) {
    SCOPED_TRACE(c.record_bytes);
    const std::span<const std::uint8_t> input(kStored.data(), kRecordStart + c.record_bytes);
    ByteCursor cursor(input);
    cursor.set_position(kRecordStart);
    check_truncation(cursor, c);
  }
}

TEST(RecordReader, ReadsFieldsInOrderFromAFile) {
  for (const Truncation& c : kTruncations) {
    SCOPED_TRACE(c.record_bytes);
    const test_support::TempFile file(std::span(kStored.data(), kRecordStart + c.record_bytes));
    auto opened = PositionedFile::open_read_only(file.path());
    ASSERT_TRUE(opened.has_value());
    FileSource source(*opened, kRecordStart);
    check_truncation(source, c);
  }
}

// Writing is the same table run the other way: what was read writes back to
// the stored bytes, and a byte string shorter than its field is zero-padded
// (a longer one gives its first bytes).
TEST(RecordReader, EncodesWhatItReads) {
  ByteCursor cursor(kStored);
  cursor.set_position(kRecordStart);
  const auto read = read_record<kSampleRecord>(cursor);
  ASSERT_TRUE(read.has_value());
  std::vector<std::uint8_t> written(stored_size(kSampleRecord));
  encode_record<kSampleRecord>(*read, written.data());
  EXPECT_EQ(written, std::vector<std::uint8_t>(kStored.begin() + kRecordStart, kStored.end()));

  for (const auto& [tag, stored_tag] : {std::pair{std::vector<std::uint8_t>{'x'}, std::vector<std::uint8_t>{'x', 0, 0}},
                                        std::pair{std::vector<std::uint8_t>{'w', 'x', 'y', 'z'},
                                                  std::vector<std::uint8_t>{'w', 'x', 'y'}}}) {
    Sample value = *read;
    value.tag = tag;
    encode_record<kSampleRecord>(value, written.data());
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + 4, written.begin() + 7), stored_tag);
  }
}

}  // namespace
}  // namespace wrenfallow::dat
