#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wrenfallow::dat {

// Decodes the stored bytes of a compressed entry: a little-endian 32-bit
// declared length, then a token stream. Each control byte governs the next
// eight tokens, most significant bit first; a clear bit is one literal byte,
// a set bit a two-byte back-reference (distance = first byte | high nibble of
// the second << 8, length = low nibble + 2) copied byte by byte, so a distance
// shorter than the length repeats a pattern. While the output is shorter than
// the distance, bytes are copied from its first byte.
//
// Never fails. Input shorter than 4 bytes comes back unchanged. Decoding stops
// early, returning what it has, when the stream runs out, when a distance of 0
// is met, or when the declared length is reached (even inside a
// back-reference); bytes after that are ignored. A back-reference met while
// the output is still empty has nothing to copy and is skipped: its two bytes
// are consumed and decoding goes on with the next token.
//
// Memory: the output is reserved once, for the declared length or for
// lrs_max_decoded_size of the stream, whichever is smaller, so a damaged
// declared length of up to 4 GiB costs nothing; if even that reservation
// cannot be made, the output grows as it is produced. Only running out of
// memory for bytes actually produced throws (std::bad_alloc). Pure; safe to
// call from many threads at once.
std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input);

// What decompress_lrs_counted yields: the decoded bytes and how many input
// bytes the decoder had read when it stopped.
struct LrsDecodeResult {
  std::vector<std::uint8_t> output;
  std::size_t consumed = 0;
};

// decompress_lrs, plus the number of input bytes read when decoding stopped,
// the 4-byte declared length included (an ending pair counts as read; bytes
// left after the declared length was reached do not). Input shorter than 4
// bytes comes back unchanged with all of it counted. Lets a caller tell a
// stream that fits its stored bytes exactly from one that ends early or
// carries bytes it never needed. Never fails; pure.
LrsDecodeResult decompress_lrs_counted(std::span<const std::uint8_t> input);

// The most bytes any token stream of `stream_length` bytes (the part after
// the declared length) can decode to: every 17 bytes, one control byte and
// eight 17-byte back-references (136 bytes); a shorter tail adds 17 per
// complete back-reference after its control byte, plus one for a lone
// literal byte. At most 8 bytes per stream byte. Pure.
std::uint64_t lrs_max_decoded_size(std::uint64_t stream_length) noexcept;

}  // namespace wrenfallow::dat
