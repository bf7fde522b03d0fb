#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "io/file_source.hpp"
#include "io/io_error.hpp"
#include "format/little_endian.hpp"
#include "wrenfallow/dat/io/read_error.hpp"

namespace wrenfallow::dat {

// Fixed-layout records. A record is declared once, as a table of its fields
// in stored order; each field carries the line number its context frame shows
// when it cannot be read, so the reading order, the writing order, the frame
// messages and the frame lines all come from that one table. Reading is field
// by field, little-endian, from a ByteCursor or a FileSource; writing is the
// whole record into a buffer.

// One declared field: a little-endian u32, or a byte string of fixed length.
template <class Record>
struct FieldDecl {
  std::string_view name;
  std::uint32_t line = 0;
  std::uint32_t Record::*u32_member = nullptr;
  std::vector<std::uint8_t> Record::*bytes_member = nullptr;
  std::size_t byte_count = 0;
};

// Declares a u32 field whose context frame shows `line`.
template <class Record>
constexpr FieldDecl<Record> u32_field(std::string_view name, std::uint32_t Record::*member, std::uint32_t line) {
  return {name, line, member, nullptr, 0};
}

// Declares a byte-string field of exactly `length` raw bytes, kept undecoded,
// whose context frame shows `line`.
template <class Record>
constexpr FieldDecl<Record> byte_string_field(std::string_view name, std::vector<std::uint8_t> Record::*member,
                                              std::size_t length, std::uint32_t line) {
  return {name, line, nullptr, member, length};
}

// A declared record: its type name and source label (both shown in context
// frames) and its fields in reading order.
template <class Record, std::size_t FieldCount>
struct RecordDecl {
  using record_type = Record;
  std::string_view record_name;
  std::string_view source_label;
  std::array<FieldDecl<Record>, FieldCount> fields;
};

// The failure of a byte-string field whose input ends early.
inline IoError not_enough_bytes_error() {
  return IoError::with_message(IoErrorKind::UnexpectedEof, "not enough bytes in reader");
}

namespace record_reader_detail {

inline std::expected<std::vector<std::uint8_t>, IoError> read_byte_string(ByteCursor& source,
                                                                          std::size_t length) {
  auto bytes = source.take(length);
  if (!bytes) return std::unexpected(not_enough_bytes_error());
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

inline std::expected<std::vector<std::uint8_t>, IoError> read_byte_string(FileSource& source,
                                                                          std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  auto got = source.read_at_most(bytes);
  if (!got) return std::unexpected(got.error());
  if (*got < length) return std::unexpected(not_enough_bytes_error());
  return bytes;
}

template <class Record, class Source>
std::expected<void, IoError> read_field(Source& source, const FieldDecl<Record>& field, Record& record) {
  if (field.u32_member != nullptr) {
    auto value = source.read_u32_le();
    if (!value) return std::unexpected(value.error());
    record.*field.u32_member = *value;
    return {};
  }
  auto bytes = read_byte_string(source, field.byte_count);
  if (!bytes) return std::unexpected(bytes.error());
  record.*field.bytes_member = std::move(*bytes);
  return {};
}

}  // namespace record_reader_detail

// The context frame naming `field` of `record`: "While parsing field 'magic'
// in DatHeader", the record's source label and the field's line.
template <class Record, std::size_t FieldCount>
ReadContextFrame field_frame(const RecordDecl<Record, FieldCount>& record, const FieldDecl<Record>& field) {
  return ReadContextFrame{
      "While parsing field '" + std::string(field.name) + "' in " + std::string(record.record_name),
      std::string(record.source_label), field.line};
}

// How many bytes the record occupies as stored.
template <class Record, std::size_t FieldCount>
constexpr std::size_t stored_size(const RecordDecl<Record, FieldCount>& record) {
  std::size_t size = 0;
  for (const FieldDecl<Record>& field : record.fields) size += field.u32_member != nullptr ? 4 : field.byte_count;
  return size;
}

// The record type a RecordDecl constant declares.
template <const auto& record>
using DeclaredRecord = typename std::remove_cvref_t<decltype(record)>::record_type;

namespace record_reader_detail {

// The record from bytes known to hold all of it: no field can fail. The
// declaration is a constant, so each field's place folds into the code.
template <const auto& record, std::size_t... Index>
DeclaredRecord<record> decode_whole(const std::uint8_t* bytes, std::index_sequence<Index...>) {
  DeclaredRecord<record> value{};
  const auto decode = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    constexpr const auto& field = record.fields[I];
    if constexpr (field.u32_member != nullptr) {
      value.*field.u32_member = format::load_u32(bytes);
      bytes += 4;
    } else {
      (value.*field.bytes_member).assign(bytes, bytes + field.byte_count);
      bytes += field.byte_count;
    }
  };
  (decode(std::integral_constant<std::size_t, Index>{}), ...);
  return value;
}

}  // namespace record_reader_detail

// Reads the fields of `record` (a RecordDecl constant) in order from `source`
// (a ByteCursor or a FileSource). Stops at the first field that fails and
// yields that failure wrapped in one context frame for the field; the source
// is then back where it was before the record began. No value is validated.
// Not thread-safe for one source (its position moves).
template <const auto& record, class Source>
std::expected<DeclaredRecord<record>, ReadError> read_record(Source& source) {
  constexpr std::size_t kFieldCount = record.fields.size();
  constexpr std::size_t kStoredSize = stored_size(record);
  // In memory, a record that is there whole is decoded in one go (directory
  // nodes hold a million of them); the field-by-field path below decides the
  // failure otherwise.
  if constexpr (std::is_same_v<Source, ByteCursor>) {
    if (source.remaining() >= kStoredSize) {
      return record_reader_detail::decode_whole<record>(source.take(kStoredSize)->data(),
                                                        std::make_index_sequence<kFieldCount>{});
    }
  }
  const auto start = source.position();
  DeclaredRecord<record> value{};
  for (const auto& field : record.fields) {
    auto read = record_reader_detail::read_field(source, field, value);
    if (!read) {
      source.set_position(start);
      return std::unexpected(ReadError::plain(std::move(read.error())).with_frame(field_frame(record, field)));
    }
  }
  return value;
}

// Writes `value` as `record` (a RecordDecl constant) declares it into `out`,
// which must hold stored_size(record) bytes. A byte-string field gives its
// first bytes, zero-padded to its length when the value is shorter. Pure.
template <const auto& record>
void encode_record(const DeclaredRecord<record>& value, std::uint8_t* out) {
  for (const auto& field : record.fields) {
    if (field.u32_member != nullptr) {
      format::store_u32(out, value.*field.u32_member);
      out += 4;
      continue;
    }
    const std::vector<std::uint8_t>& bytes = value.*field.bytes_member;
    const std::size_t given = std::min(bytes.size(), field.byte_count);
    std::copy_n(bytes.begin(), given, out);
    std::fill_n(out + given, field.byte_count - given, std::uint8_t{0});
    out += field.byte_count;
  }
}

}  // namespace wrenfallow::dat
