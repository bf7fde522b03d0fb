/*
 * Serialises a DualDidMapper record into bytes. The record id comes first as a u32, followed by
 * four maps in a fixed order: client ids, client names, server ids, server names. Each map begins
 * with its numbering type and entry count, and the count is written at the compressed-integer
 * width that forms.counts selects. Name texts are length-prefixed strings, with the length width
 * set by forms.string_lengths. The first width or size failure stops encoding, and the partial
 * output is discarded.
 */
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "format/dual_did_mapper_record.hpp"
#include "format/pstring.hpp"

namespace wrenfallow::dat::writer {
namespace {

// The width `form` gives `value`, or why it cannot be written that way.
std::expected<format::CompressedU32Width, std::string> width_for(std::uint32_t value, CompressedU32Form form) {
  // Values above kCompressedU32Max fail under every form, so this check runs before the form is
  // looked at.
  if (value > kCompressedU32Max) {
    return std::unexpected(fmt::format("{:#x} is too large for a compressed integer", value));
  }
  switch (form) {
    case CompressedU32Form::Shortest: return format::shortest_width(value);
    case CompressedU32Form::TwoByte:
      // The two-byte form is used only when the value fits it; the shortest form would pick a
      // width on its own instead.
      if (!format::fits(value, format::CompressedU32Width::Two)) {
        return std::unexpected(fmt::format("{:#x} does not fit the two-byte form", value));
      }
      return format::CompressedU32Width::Two;
    case CompressedU32Form::FourByte: return format::CompressedU32Width::Four;
  }
  // Reached only for a form value outside the listed enumerators.
  return std::unexpected("unknown compressed integer form");
}

// A map's numbering type and entry count, the count in the form `forms` asks
// for; `too_many` is the failure for a count no form can hold.
std::expected<void, std::string> append_map_start(std::vector<std::uint8_t>& out, std::uint8_t numbering_type,
                                                  std::size_t count, const DualDidMapperForms& forms,
                                                  const char* too_many) {
  // The count is checked before it is narrowed to 32 bits, so the cast below cannot truncate.
  if (count > kCompressedU32Max) return std::unexpected(too_many);
  const auto stored = static_cast<std::uint32_t>(count);
  auto width = width_for(stored, forms.counts);
  if (!width) return std::unexpected(std::move(width.error()));
  // The header is appended only after its width is known, so a failed map leaves nothing of itself
  // in `out`.
  format::append_map_header(out, {numbering_type, stored}, *width);
  return {};
}

bool is_ascii(const std::string& text) {
  // An empty string counts as ASCII, so it is stored without a prefix.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<IdEntry> id_entries_of(const DualDidMapper::IdMap& map) {
  std::vector<IdEntry> entries;
  entries.reserve(map.size());
  // Entries keep the order in which the map iterates.
  for (const auto& [key, value] : map) entries.push_back({key, value});
  return entries;
}

std::vector<NameEntry> name_entries_of(const DualDidMapper::NameMap& map) {
  std::vector<NameEntry> entries;
  entries.reserve(map.size());
  for (const auto& [key, text] : map) {
    // Text with any byte of 0x80 or above gets the three bytes shown put in front of it; ASCII
    // text is stored unchanged.
    entries.push_back({key, is_ascii(text) ? text : "\xEF\xBB\xBF" + text});
  }
  return entries;
}

std::expected<void, std::string> append_id_map(std::vector<std::uint8_t>& out,
                                               std::uint8_t numbering_type,
                                               const std::vector<IdEntry>& entries,
                                               const DualDidMapperForms& forms) {
  if (auto start = append_map_start(out, numbering_type, entries.size(), forms, "too many id entries"); !start) {
    return start;
  }
  // Id entries have no failure case of their own; only the map's header can fail.
  for (const IdEntry& entry : entries) format::append_id_entry(out, entry.key, entry.value);
  return {};
}

std::expected<void, std::string> append_name_map(std::vector<std::uint8_t>& out,
                                                 std::uint8_t numbering_type,
                                                 const std::vector<NameEntry>& entries,
                                                 const DualDidMapperForms& forms) {
  if (auto start = append_map_start(out, numbering_type, entries.size(), forms, "too many name entries"); !start) {
    return start;
  }
  for (const NameEntry& entry : entries) {
    format::append_u32(out, entry.key);
    // The key is written before the string, so a string that fails leaves its key in `out`; that
    // buffer is thrown away by the caller.
    if (auto text = append_pstring(out, entry.bytes, forms.string_lengths); !text) return text;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> append_compressed_u32(std::vector<std::uint8_t>& out,
                                                       std::uint32_t value,
                                                       CompressedU32Form form) {
  auto width = width_for(value, form);
  if (!width) return std::unexpected(std::move(width.error()));
  format::append_compressed_u32(out, value, *width);
  return {};
}

std::expected<void, std::string> append_pstring(std::vector<std::uint8_t>& out,
                                                const std::string& bytes,
                                                CompressedU32Form length_form) {
  // The length is checked before the narrowing cast, matching the count check in append_map_start.
  if (bytes.size() > kCompressedU32Max) return std::unexpected("string too long to store");
  auto width = width_for(static_cast<std::uint32_t>(bytes.size()), length_form);
  if (!width) return std::unexpected(std::move(width.error()));
  format::append_pstring(out, bytes, *width);
  return {};
}

DualDidMapperEntries entries_of(const DualDidMapper& record) {
  return DualDidMapperEntries{
      .id = record.id,
      .client_id_numbering_type = record.client_id_numbering_type,
      .client_enum_to_id = id_entries_of(record.client_enum_to_id),
      .client_name_numbering_type = record.client_name_numbering_type,
      .client_enum_to_name = name_entries_of(record.client_enum_to_name),
      .server_id_numbering_type = record.server_id_numbering_type,
      .server_enum_to_id = id_entries_of(record.server_enum_to_id),
      .server_name_numbering_type = record.server_name_numbering_type,
      .server_enum_to_name = name_entries_of(record.server_enum_to_name),
  };
}

std::expected<std::vector<std::uint8_t>, std::string> encode_dual_did_mapper(
    const DualDidMapperEntries& record, DualDidMapperForms forms) {
  std::vector<std::uint8_t> out;
  format::append_u32(out, record.id);
  // Each later map is written only while every earlier step has succeeded, so the error returned
  // is the first one hit.
  std::expected<void, std::string> written =
      append_id_map(out, record.client_id_numbering_type, record.client_enum_to_id, forms);
  if (written) {
    written =
        append_name_map(out, record.client_name_numbering_type, record.client_enum_to_name, forms);
  }
  if (written) {
    written = append_id_map(out, record.server_id_numbering_type, record.server_enum_to_id, forms);
  }
  if (written) {
    written =
        append_name_map(out, record.server_name_numbering_type, record.server_enum_to_name, forms);
  }
  if (!written) return std::unexpected(std::move(written.error()));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_dual_did_mapper(
    const DualDidMapper& record, DualDidMapperForms forms) {
  // Converts the record's maps into entry lists, then encodes them with the same forms.
  return encode_dual_did_mapper(entries_of(record), forms);
}

}  // namespace wrenfallow::dat::writer
