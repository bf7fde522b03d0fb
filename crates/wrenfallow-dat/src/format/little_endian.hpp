#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian loads and stores: the archive's only byte order, spelled out
// once for the reader and the writer.
namespace wrenfallow::dat::format {

// The unsigned 16-bit value stored least significant byte first at `bytes`
// (which must hold two bytes).
constexpr std::uint16_t load_u16(const std::uint8_t* bytes) noexcept {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The unsigned 32-bit value stored least significant byte first at `bytes`
// (which must hold four bytes).
constexpr std::uint32_t load_u32(const std::uint8_t* bytes) noexcept {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Stores `value` least significant byte first at `out` (room for four bytes).
constexpr void store_u32(std::uint8_t* out, std::uint32_t value) noexcept {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

// Appends the four bytes of `value`, least significant first.
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  store_u32(out.data() + at, value);
}

}  // namespace wrenfallow::dat::format
