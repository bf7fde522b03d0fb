#pragma once

#include <cstdint>
#include <span>
#include <string>

// The three decoders behind decode_text. Each takes the bytes after any
// byte-order mark and returns the text as UTF-8; none fails.
namespace wrenfallow::dat::text_detail {

// One character per byte, by the windows-1252 table.
std::string decode_windows_1252(std::span<const std::uint8_t> bytes);

// UTF-8 with one U+FFFD per maximal malformed subpart.
std::string decode_utf8(std::span<const std::uint8_t> bytes);

enum class Utf16ByteOrder { LittleEndian, BigEndian };

// UTF-16 with one U+FFFD per unpaired surrogate and one for a trailing odd
// byte or lead surrogate.
std::string decode_utf16(std::span<const std::uint8_t> bytes, Utf16ByteOrder order);

}  // namespace wrenfallow::dat::text_detail
