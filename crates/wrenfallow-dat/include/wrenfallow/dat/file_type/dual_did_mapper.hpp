#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <cstdint>
#include <expected>
#include <string>

#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/io/read_error.hpp"

namespace wrenfallow::dat {

// Reads a string field: a compressed unsigned byte count, then exactly that
// many bytes, turned into UTF-8 text by decode_text (byte-order mark, else
// windows-1252). Fails with the plain end-of-input error ("failed to fill
// whole buffer") when the count or the bytes run past the input; the count is
// checked against what remains before any buffer is made, so a damaged count
// costs nothing. On failure the cursor is left where it was. Not thread-safe
// (the cursor moves).
std::expected<std::string, ReadError> read_pstring_byte(ByteCursor& reader);

// A decoded DualDidMapper resource: two pairs of lookup tables, one pair for
// the client and one for the server, each mapping enumeration values to data
// identifiers and to names. A plain record that owns its maps and strings;
// the numbering-type bytes are kept as stored, uninterpreted.
struct DualDidMapper {
  // Flat open-addressing maps: a record fills them once, in one reservation,
  // and is then only looked up, which is where these beat node-based maps.
  using IdMap = boost::unordered_flat_map<std::uint32_t, std::uint32_t>;
  using NameMap = boost::unordered_flat_map<std::uint32_t, std::string>;

  std::uint32_t id = 0;
  std::uint8_t client_id_numbering_type = 0;
  IdMap client_enum_to_id;
  std::uint8_t client_name_numbering_type = 0;
  NameMap client_enum_to_name;
  std::uint8_t server_id_numbering_type = 0;
  IdMap server_enum_to_id;
  std::uint8_t server_name_numbering_type = 0;
  NameMap server_enum_to_name;

  // Decodes one record starting at the cursor: the identifier, then for each
  // map in field order its numbering-type byte, a compressed entry count and
  // that many key/value pairs. A key that repeats keeps its last value. On
  // success the cursor stands just after the record and any bytes after it
  // are left unread. If the input ends early the result is the plain
  // end-of-input error, no partial record, and the cursor is back where it
  // started. Damaged counts are harmless: storage is reserved only for as
  // many entries as the remaining bytes could hold. Not thread-safe (the
  // cursor moves).
  static std::expected<DualDidMapper, ReadError> read_le(ByteCursor& reader);

  friend bool operator==(const DualDidMapper&, const DualDidMapper&) = default;
};

}  // namespace wrenfallow::dat
