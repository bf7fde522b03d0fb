#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "format/compressed_u32.hpp"
#include "format/little_endian.hpp"
#include "io/io_error.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"

// A DualDidMapper record: a u32 id, then four maps (client ids, client names,
// server ids, server names). Each map is its numbering-type byte, a compressed
// entry count, then the entries: an id entry is a u32 key and a u32 value, a
// name entry a u32 key and a string field. The decoder is
// DualDidMapper::read_le; these are the pieces it shares with the encoder.
namespace wrenfallow::dat::format {

// The fewest bytes one stored entry can take.
inline constexpr std::size_t kIdEntrySize = 8;
inline constexpr std::size_t kMinNameEntrySize = 5;  // a key and a one-byte length

// The start of every map.
struct MapHeader {
  std::uint8_t numbering_type;
  std::uint32_t count;
};

// On failure the cursor may have moved (callers restore it).
inline std::expected<MapHeader, IoError> read_map_header(ByteCursor& reader) {
  const auto numbering_type = reader.read_u8();
  if (!numbering_type) return std::unexpected(numbering_type.error());
  const auto count = decode_compressed_u32(reader);
  if (!count) return std::unexpected(count.error());
  return MapHeader{*numbering_type, *count};
}

// Appends a map's start; `count_width` must fit the count.
inline void append_map_header(std::vector<std::uint8_t>& out, MapHeader header, CompressedU32Width count_width) {
  out.push_back(header.numbering_type);
  append_compressed_u32(out, header.count, count_width);
}

// Appends one id entry.
inline void append_id_entry(std::vector<std::uint8_t>& out, std::uint32_t key, std::uint32_t value) {
  append_u32(out, key);
  append_u32(out, value);
}

}  // namespace wrenfallow::dat::format
