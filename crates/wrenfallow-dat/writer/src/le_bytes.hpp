/*
 * Writes a u32 least significant byte first, for example 0x01020304 as 04 03 02 01. The append
 * form grows the vector by four and stores at the old end.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wrenfallow::dat::writer::detail {

// Little-endian stores, the only byte order the archive uses.
inline void store_u32_le(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void append_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  store_u32_le(out.data() + at, value);
}

}  // namespace wrenfallow::dat::writer::detail
