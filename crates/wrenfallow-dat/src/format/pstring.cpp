/*
 * Reads a length-prefixed string field and decodes it to text, putting the cursor back where it
 * started when its bytes cannot be read.
 */
#include "format/pstring.hpp"

#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/text/decode.hpp"

namespace wrenfallow::dat {

std::expected<std::string, ReadError> read_pstring_byte(ByteCursor& reader) {
  const std::size_t start = reader.position();
  const auto bytes = format::read_pstring_bytes(reader);
  if (!bytes) {
    // The length may already have been consumed before the failure, so the position is restored.
    reader.set_position(start);
    return std::unexpected(ReadError::plain(bytes.error()));
  }
  return decode_text(*bytes);
}

}  // namespace wrenfallow::dat
