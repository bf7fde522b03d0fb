/*
 * Reads one compressed unsigned integer through the inlined decoder, putting the cursor back at
 * its start on failure and wrapping the error as a ReadError.
 */
#include "wrenfallow/dat/utils/compressed_u32.hpp"

#include "compressed_u32_decode.hpp"

namespace wrenfallow::dat {

std::expected<std::uint32_t, ReadError> read_compressed_u32(ByteCursor& reader) {
  const std::size_t start = reader.position();
  auto value = detail::decode_compressed_u32(reader);
  if (!value) {
    reader.set_position(start);
    return std::unexpected(ReadError::plain(std::move(value.error())));
  }
  return *value;
}

}  // namespace wrenfallow::dat
