#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "le_bytes.hpp"
#include "wrenfallow/dat/utils/compressed_u32.hpp"

namespace wrenfallow::dat::writer {
namespace {

using detail::append_u32_le;

constexpr std::uint32_t kTwoByteMax = 0x3FFF;

void append_one_byte(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
}

// High byte first, with the top bit marking the form.
void append_two_byte(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(0x80 | (value >> 8)));
  out.push_back(static_cast<std::uint8_t>(value));
}

// The high half high byte first (two top bits marking the form), then the low
// half little-endian.
void append_four_byte(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(0xC0 | (value >> 24)));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

bool is_ascii(const std::string& text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<IdEntry> id_entries_of(const DualDidMapper::IdMap& map) {
  std::vector<IdEntry> entries;
  entries.reserve(map.size());
  for (const auto& [key, value] : map) entries.push_back({key, value});
  return entries;
}

std::vector<NameEntry> name_entries_of(const DualDidMapper::NameMap& map) {
  std::vector<NameEntry> entries;
  entries.reserve(map.size());
  for (const auto& [key, text] : map) {
    entries.push_back({key, is_ascii(text) ? text : "\xEF\xBB\xBF" + text});
  }
  return entries;
}

std::expected<void, std::string> append_id_map(std::vector<std::uint8_t>& out,
                                               std::uint8_t numbering_type,
                                               const std::vector<IdEntry>& entries,
                                               const DualDidMapperForms& forms) {
  out.push_back(numbering_type);
  if (entries.size() > kCompressedU32Max) return std::unexpected("too many id entries");
  auto count = append_compressed_u32(out, static_cast<std::uint32_t>(entries.size()), forms.counts);
  if (!count) return count;
  for (const IdEntry& entry : entries) {
    append_u32_le(out, entry.key);
    append_u32_le(out, entry.value);
  }
  return {};
}

std::expected<void, std::string> append_name_map(std::vector<std::uint8_t>& out,
                                                 std::uint8_t numbering_type,
                                                 const std::vector<NameEntry>& entries,
                                                 const DualDidMapperForms& forms) {
  out.push_back(numbering_type);
  if (entries.size() > kCompressedU32Max) return std::unexpected("too many name entries");
  auto count = append_compressed_u32(out, static_cast<std::uint32_t>(entries.size()), forms.counts);
  if (!count) return count;
  for (const NameEntry& entry : entries) {
    append_u32_le(out, entry.key);
    if (auto text = append_pstring(out, entry.bytes, forms.string_lengths); !text) return text;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> append_compressed_u32(std::vector<std::uint8_t>& out,
                                                       std::uint32_t value,
                                                       CompressedU32Form form) {
  if (value > kCompressedU32Max) {
    return std::unexpected(fmt::format("{:#x} is too large for a compressed integer", value));
  }
  switch (form) {
    case CompressedU32Form::Shortest:
      if (value < 0x80) {
        append_one_byte(out, value);
      } else if (value <= kTwoByteMax) {
        append_two_byte(out, value);
      } else {
        append_four_byte(out, value);
      }
      return {};
    case CompressedU32Form::TwoByte:
      if (value > kTwoByteMax) {
        return std::unexpected(fmt::format("{:#x} does not fit the two-byte form", value));
      }
      append_two_byte(out, value);
      return {};
    case CompressedU32Form::FourByte:
      append_four_byte(out, value);
      return {};
  }
  return std::unexpected("unknown compressed integer form");
}

std::expected<void, std::string> append_pstring(std::vector<std::uint8_t>& out,
                                                const std::string& bytes,
                                                CompressedU32Form length_form) {
  if (bytes.size() > kCompressedU32Max) return std::unexpected("string too long to store");
  auto length = append_compressed_u32(out, static_cast<std::uint32_t>(bytes.size()), length_form);
  if (!length) return length;
  out.insert(out.end(), bytes.begin(), bytes.end());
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
  append_u32_le(out, record.id);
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
  return encode_dual_did_mapper(entries_of(record), forms);
}

}  // namespace wrenfallow::dat::writer
