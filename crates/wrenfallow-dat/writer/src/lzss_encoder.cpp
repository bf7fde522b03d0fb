/*
 * Thin wrappers over the format's LZSS encoders. compress_entry first refuses content whose length
 * cannot be declared in 32 bits.
 */
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

#include <limits>

#include "format/lzss_stream.hpp"

namespace wrenfallow::dat::writer {

std::vector<std::uint8_t> encode_lzss_tokens(std::span<const std::uint8_t> content) {
  return format::encode_lzss_tokens(content);
}

std::expected<std::vector<std::uint8_t>, WriteError> compress_entry(std::span<const std::uint8_t> content) {
  if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(WriteError{"content of 4 GiB or more cannot declare its length in 32 bits"});
  }
  return format::encode_lzss_stored(content);
}

}  // namespace wrenfallow::dat::writer
