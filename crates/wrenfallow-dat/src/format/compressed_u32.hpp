#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "io/io_error.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/utils/compressed_u32.hpp"

// The compressed unsigned integer of resource records (the form is described
// at read_compressed_u32): its decoding and, beside it, its encoding.
namespace wrenfallow::dat::format {

// The largest values of the one- and two-byte forms; the four-byte form holds
// up to kCompressedU32Max.
inline constexpr std::uint32_t kCompressedU32OneByteMax = 0x7F;
inline constexpr std::uint32_t kCompressedU32TwoByteMax = 0x3FFF;

// The value itself, always inlined so that record decoders read their many
// counts and lengths without a call per value. On failure the cursor may have
// moved past the first byte; callers that promise an unmoved cursor restore it.
[[gnu::always_inline]] inline std::expected<std::uint32_t, IoError> decode_compressed_u32(ByteCursor& reader) {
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

// The stored width of a compressed integer, in bytes.
enum class CompressedU32Width : std::uint8_t { One = 1, Two = 2, Four = 4 };

// The shortest width that holds `value`.
constexpr CompressedU32Width shortest_width(std::uint32_t value) noexcept {
  if (value <= kCompressedU32OneByteMax) return CompressedU32Width::One;
  if (value <= kCompressedU32TwoByteMax) return CompressedU32Width::Two;
  return CompressedU32Width::Four;
}

// True when `value` can be stored in `width`.
constexpr bool fits(std::uint32_t value, CompressedU32Width width) noexcept {
  switch (width) {
    case CompressedU32Width::One: return value <= kCompressedU32OneByteMax;
    case CompressedU32Width::Two: return value <= kCompressedU32TwoByteMax;
    case CompressedU32Width::Four: return value <= kCompressedU32Max;
  }
  return false;
}

// Appends `value` in `width`, which must fit it (see fits): one byte as is;
// two bytes high byte first with the top bit set; four bytes as the high half
// high byte first (top two bits set), then the low half little-endian.
inline void append_compressed_u32(std::vector<std::uint8_t>& out, std::uint32_t value, CompressedU32Width width) {
  std::array<std::uint8_t, 4> bytes{};
  switch (width) {
    case CompressedU32Width::One:
      bytes[0] = static_cast<std::uint8_t>(value);
      break;
    case CompressedU32Width::Two:
      bytes = {static_cast<std::uint8_t>(0x80 | (value >> 8)), static_cast<std::uint8_t>(value)};
      break;
    case CompressedU32Width::Four:
      bytes = {static_cast<std::uint8_t>(0xC0 | (value >> 24)), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
      break;
  }
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::uint8_t>(width));
}

}  // namespace wrenfallow::dat::format
