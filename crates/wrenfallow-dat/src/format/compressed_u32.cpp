/*
 * Decodes a compressed u32 as a ReadError-reporting read that returns the cursor to its starting
 * position on failure.
 */
#include "format/compressed_u32.hpp"

namespace wrenfallow::dat {

std::expected<std::uint32_t, ReadError> read_compressed_u32(ByteCursor& reader) {
  const std::size_t start = reader.position();
  auto value = format::decode_compressed_u32(reader);
  if (!value) {
    reader.set_position(start);
    return std::unexpected(ReadError::plain(std::move(value.error())));
  }
  return *value;
}

}  // namespace wrenfallow::dat
