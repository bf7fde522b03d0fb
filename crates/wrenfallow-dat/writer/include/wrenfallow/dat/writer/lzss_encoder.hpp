#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer {

// The token stream for `content`: control bytes each governing eight tokens
// (most significant bit first; set = back-reference), literal bytes, and
// two-byte back-references of distance 1..4095 and length 2..17 that may
// overlap the bytes they produce. Decoding it with the declared length
// content.size() gives `content` back. Greedy matching over hash chains;
// deterministic. Pure; never fails.
std::vector<std::uint8_t> encode_lzss_tokens(std::span<const std::uint8_t> content);

// The stored form of a compressed entry: content.size() as a little-endian
// 32-bit value, then encode_lzss_tokens(content). Fails only when the content
// is 4 GiB or longer.
std::expected<std::vector<std::uint8_t>, WriteError> compress_entry(std::span<const std::uint8_t> content);

}  // namespace wrenfallow::dat::writer
