#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "format/header.hpp"
#include "format/record.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/io/read_error.hpp"
#include "wrenfallow/dat/lib.hpp"

// A directory entry as a node stores it: six little-endian u32 values.
namespace wrenfallow::dat::format {

// The entry's field table; the numbers are the lines its context frames show.
inline constexpr RecordDecl<DatFileEntry, 6> kDatFileEntryRecord{"DatFileEntry", kArchiveSourceLabel, {
    u32_field("bit_flags", &DatFileEntry::bit_flags, 222),
    u32_field("id", &DatFileEntry::id, 223),
    u32_field("offset", &DatFileEntry::offset, 224),
    u32_field("size", &DatFileEntry::size, 225),
    u32_field("timestamp", &DatFileEntry::timestamp, 226),
    u32_field("version", &DatFileEntry::version, 227),
}};

inline constexpr std::size_t kEntryBytes = stored_size(kDatFileEntryRecord);
static_assert(kEntryBytes == 24);

// Reads one entry at the cursor; fails with the failing field's context frame
// and leaves the cursor where it was.
inline std::expected<DatFileEntry, ReadError> read_entry(ByteCursor& source) {
  return read_record<kDatFileEntryRecord>(source);
}

// Writes the kEntryBytes stored bytes of `entry` at `out`.
inline void store_entry(std::uint8_t* out, const DatFileEntry& entry) {
  encode_record<kDatFileEntryRecord>(entry, out);
}

}  // namespace wrenfallow::dat::format
