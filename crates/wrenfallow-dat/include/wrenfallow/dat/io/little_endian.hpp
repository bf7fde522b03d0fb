#pragma once

#include <cstdint>

namespace wrenfallow::dat::little_endian {

// The unsigned 32-bit value stored least significant byte first at `bytes`
// (which must hold four bytes); the one place the archive's byte order is
// spelled out for the reader's own code.
constexpr std::uint32_t load_u32(const std::uint8_t* bytes) noexcept {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace wrenfallow::dat::little_endian
