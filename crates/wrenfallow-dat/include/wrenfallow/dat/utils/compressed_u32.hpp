#pragma once

#include <cstdint>
#include <expected>

#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/io/read_error.hpp"

namespace wrenfallow::dat {

// The largest value a compressed unsigned integer can hold (its four-byte
// form keeps 30 bits).
inline constexpr std::uint32_t kCompressedU32Max = 0x3FFF'FFFF;

// Reads a compressed unsigned integer, the variable-length form of counts and
// lengths in resource records. The top bits of the first byte choose the form:
// 0xxxxxxx is one byte (0..0x7F); 10xxxxxx is two bytes, high byte first
// (0..0x3FFF); 11xxxxxx is four bytes: six bits and one more byte of the high
// half, then the low half as a little-endian 16-bit value (0..0x3FFFFFFF).
// Longer forms than needed are accepted. When the input ends inside the value
// it fails with the plain end-of-input error ("failed to fill whole buffer")
// and leaves the cursor where it was. Not thread-safe (the cursor moves).
std::expected<std::uint32_t, ReadError> read_compressed_u32(ByteCursor& reader);

}  // namespace wrenfallow::dat
