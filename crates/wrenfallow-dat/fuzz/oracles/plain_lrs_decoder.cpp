/*
 * Decodes a compressed entry one token at a time. The input starts with a little-endian 32-bit
 * declared length. Control bytes follow, and each bit, read from the high bit down, picks either a
 * literal byte or a two-byte back-reference. Decoding stops at the declared length or at the end
 * of the stream.
 */
#include "oracles/plain_lrs_decoder.hpp"

#include <cstddef>

namespace wrenfallow::dat::fuzz {

std::vector<std::uint8_t> plain_lrs_decode(std::span<const std::uint8_t> input,
                                           std::size_t* consumed) {
  if (consumed != nullptr) *consumed = input.size();
  if (input.size() < 4) return {input.begin(), input.end()};
  const std::uint64_t declared =
      static_cast<std::uint64_t>(input[0]) | (static_cast<std::uint64_t>(input[1]) << 8) |
      (static_cast<std::uint64_t>(input[2]) << 16) | (static_cast<std::uint64_t>(input[3]) << 24);
  const std::span<const std::uint8_t> stream = input.subspan(4);

  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  std::uint8_t control_byte = 0;
  std::uint8_t control_bit = 0;
  for (;;) {
    if (out.size() >= declared || at >= stream.size()) break;
    if (control_bit == 0) {
      control_byte = stream[at++];
      control_bit = 0x80;
    }
    if ((control_byte & control_bit) == 0) {
      if (at >= stream.size()) break;
      out.push_back(stream[at++]);
    } else {
      if (at + 1 >= stream.size()) break;
      const std::uint8_t b1 = stream[at];
      const std::uint8_t b2 = stream[at + 1];
      at += 2;
      // The offset is 12 bits: b1 is the low byte and b2's high nibble sits above it. The length
      // is b2's low nibble plus 2, so it runs from 2 to 17. For example, b1 0x05 and b2 0x23 give
      // offset 0x205 and length 5.
      const std::size_t offset = b1 | (static_cast<std::size_t>(b2 & 0xF0) << 4);
      const std::size_t length = (b2 & 0x0F) + 2;
      if (offset == 0) break;
      // The copy goes one byte at a time, so an offset smaller than the length repeats recent
      // output: offset 1 with length 4 repeats the last byte four times. An offset larger than the
      // output reads index 0.
      for (std::size_t i = 0; i < length && !out.empty() && out.size() < declared; ++i) {
        const std::size_t copy_idx = offset > out.size() ? 0 : out.size() - offset;
        const std::uint8_t byte = out[copy_idx];
        out.push_back(byte);
      }
    }
    control_bit >>= 1;
  }
  if (consumed != nullptr) *consumed = 4 + at;
  return out;
}

}  // namespace wrenfallow::dat::fuzz
