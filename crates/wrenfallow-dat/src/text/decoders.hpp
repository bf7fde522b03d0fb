#pragma once

#include <cstdint>
#include <span>
#include <string>

// The three decoders behind decode_text_into. Each takes the bytes after any
// byte-order mark and gives the text as UTF-8; none fails.
namespace wrenfallow::dat::text_detail {

// One character per byte, by the windows-1252 table; replaces the content
// of `out`, reusing its storage where it is large enough.
void decode_windows_1252_into(std::span<const std::uint8_t> bytes, std::string& out);

// UTF-8 with one U+FFFD per maximal malformed subpart.
std::string decode_utf8(std::span<const std::uint8_t> bytes);

enum class Utf16ByteOrder { LittleEndian, BigEndian };

// UTF-16 with one U+FFFD per unpaired surrogate and one for a trailing odd
// byte or lead surrogate.
std::string decode_utf16(std::span<const std::uint8_t> bytes, Utf16ByteOrder order);

}  // namespace wrenfallow::dat::text_detail
