#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "wrenfallow/dat/utils/decompress.hpp"

// The stored form of a compressed entry: a little-endian 32-bit declared
// length, then a token stream. A control byte governs the next eight tokens,
// most significant bit first; a clear bit is one literal byte, a set bit a
// two-byte back-reference into the output produced so far. Its decoding and,
// beside it, its encoding.
namespace wrenfallow::dat::format {

inline constexpr std::size_t kLzssDeclaredLengthSize = 4;
inline constexpr unsigned kLzssGroupTokens = 8;
// A back-reference: a 12-bit distance (0 ends the stream, so 1..4095 copy)
// and a 4-bit length biased by 2.
inline constexpr std::size_t kLzssMaxDistance = 4095;
inline constexpr std::size_t kLzssMinMatch = 2;
inline constexpr std::size_t kLzssMaxMatch = 17;

struct LzssReference {
  std::size_t distance = 0;
  std::size_t length = 0;
};

// The back-reference stored as `b1`, `b2`: the distance's low eight bits are
// `b1`, its high four the high nibble of `b2`; the low nibble is the length
// less 2.
[[gnu::always_inline]] constexpr LzssReference decode_lzss_reference(std::uint8_t b1,
                                                                     std::uint8_t b2) noexcept {
  return {static_cast<std::size_t>(b1) | (static_cast<std::size_t>(b2 & 0xF0) << 4),
          static_cast<std::size_t>(b2 & 0x0F) + kLzssMinMatch};
}

// The two stored bytes of a back-reference; the caller keeps the distance
// within 1..kLzssMaxDistance and the length within kLzssMinMatch..kLzssMaxMatch.
constexpr std::array<std::uint8_t, 2> encode_lzss_reference(LzssReference reference) noexcept {
  return {static_cast<std::uint8_t>(reference.distance & 0xFF),
          static_cast<std::uint8_t>(((reference.distance >> 8) << 4) | (reference.length - kLzssMinMatch))};
}

// Decodes stored bytes (declared length and token stream) with every end
// rule of decompress_lrs, and counts the input bytes read before the stop;
// see decompress_lrs and decompress_lrs_counted for the contract.
LrsDecodeResult decode_lzss_stream(std::span<const std::uint8_t> stored);

// The most bytes any token stream of `stream_length` bytes can decode to; see
// lrs_max_decoded_size.
std::uint64_t lzss_max_decoded_size(std::uint64_t stream_length) noexcept;

// The token stream for `content` (no declared length): greedy matching over
// hash chains, references of distance 1..4095 and length 2..17 that may
// overlap the bytes they produce. Deterministic; never fails.
std::vector<std::uint8_t> encode_lzss_tokens(std::span<const std::uint8_t> content);

// The stored form: content.size() as the declared length, then the tokens.
// The caller keeps the content below 4 GiB.
std::vector<std::uint8_t> encode_lzss_stored(std::span<const std::uint8_t> content);

}  // namespace wrenfallow::dat::format
