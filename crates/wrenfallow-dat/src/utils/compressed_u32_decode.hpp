#pragma once

#include <cstdint>
#include <expected>

#include "wrenfallow/dat/io/byte_cursor.hpp"

namespace wrenfallow::dat::detail {

// The compressed unsigned integer itself, always inlined so that record
// decoders read their many counts and lengths without a call per value. On failure the
// cursor may have moved past the first byte; callers that promise an
// unmoved cursor restore it. The form is described at read_compressed_u32.
[[gnu::always_inline]] inline std::expected<std::uint32_t, IoError> decode_compressed_u32(
    ByteCursor& reader) {
  const auto b0 = reader.read_u8();
  if (!b0) return std::unexpected(b0.error());
  if ((*b0 & 0x80) == 0) return *b0;

  const auto b1 = reader.read_u8();
  if (!b1) return std::unexpected(b1.error());
  if ((*b0 & 0x40) == 0) return (static_cast<std::uint32_t>(*b0 & 0x7F) << 8) | *b1;

  const auto low = reader.read_u16_le();
  if (!low) return std::unexpected(low.error());
  const std::uint32_t high = (static_cast<std::uint32_t>(*b0 & 0x3F) << 8) | *b1;
  return (high << 16) | *low;
}

}  // namespace wrenfallow::dat::detail
