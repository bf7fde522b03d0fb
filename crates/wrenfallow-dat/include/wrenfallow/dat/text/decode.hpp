#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wrenfallow::dat {

// Turns the bytes of a resource string into text (UTF-8). A leading
// byte-order mark picks the encoding and is dropped: EF BB BF is UTF-8,
// FF FE is UTF-16LE, FE FF is UTF-16BE. Without one every byte is one
// windows-1252 character, 0x80-0x9F included (0x81, 0x8D, 0x8F, 0x90 and 0x9D
// are the C1 controls of the same number). Malformed UTF-8 or UTF-16 becomes
// U+FFFD, as many as the WHATWG Encoding Standard's decoders yield; decoding
// never fails. Pure ASCII input is copied unchanged. Pure; thread-safe.
std::string decode_text(std::span<const std::uint8_t> bytes);

// decode_text, with the text replacing the content of `out`: for filling a
// string that already has its place, such as a map's value, without a
// temporary. Never fails. Not thread-safe for the same `out`.
void decode_text_into(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace wrenfallow::dat
