#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "format/compressed_u32.hpp"
#include "io/io_error.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"

// A string field of resource records: a compressed unsigned byte count, then
// that many bytes (turned into text by decode_text; see read_pstring_byte).
namespace wrenfallow::dat::format {

// The bytes of a string field, not yet decoded; on failure the cursor may have
// moved (callers restore it). take() checks the length against the remaining
// input, so nothing is allocated for a length that cannot be met.
[[gnu::always_inline]] inline std::expected<std::span<const std::uint8_t>, IoError> read_pstring_bytes(
    ByteCursor& reader) {
  const auto length = decode_compressed_u32(reader);
  if (!length) return std::unexpected(length.error());
  return reader.take(*length);
}

// Appends a string field: the byte count in `length_width` (which must fit
// it), then `bytes` as they are.
inline void append_pstring(std::vector<std::uint8_t>& out, std::string_view bytes,
                           CompressedU32Width length_width) {
  append_compressed_u32(out, static_cast<std::uint32_t>(bytes.size()), length_width);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace wrenfallow::dat::format
