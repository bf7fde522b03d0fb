// Fuzz target: decompress_lrs on arbitrary stored bytes, checked against the
// plain decoder, and the writer's encoder round-tripped through it.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_target.hpp"
#include "oracles/plain_lrs_decoder.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace {

using wrenfallow::dat::fuzz::fuzz_check;

std::uint32_t declared_length(std::span<const std::uint8_t> stored) {
  return static_cast<std::uint32_t>(stored[0]) | (static_cast<std::uint32_t>(stored[1]) << 8) |
         (static_cast<std::uint32_t>(stored[2]) << 16) |
         (static_cast<std::uint32_t>(stored[3]) << 24);
}

// The input as stored bytes: same output as the plain decoder, and never more
// than the declared length or than the stream could hold.
void decode_as_stored(std::span<const std::uint8_t> stored) {
  const std::vector<std::uint8_t> decoded = wrenfallow::dat::decompress_lrs(stored);
  std::size_t plain_consumed = 0;
  fuzz_check(decoded == wrenfallow::dat::fuzz::plain_lrs_decode(stored, &plain_consumed),
             "decompress_lrs agrees with the plain decoder");
  const wrenfallow::dat::LrsDecodeResult counted = wrenfallow::dat::decompress_lrs_counted(stored);
  fuzz_check(counted.output == decoded, "decompress_lrs_counted gives decompress_lrs's output");
  fuzz_check(counted.consumed == plain_consumed,
             "decompress_lrs_counted reads as far as the plain decoder");
  if (stored.size() < 4) {
    fuzz_check(std::ranges::equal(decoded, stored),
               "input shorter than 4 bytes comes back unchanged");
    return;
  }
  fuzz_check(decoded.size() <= declared_length(stored), "output never exceeds the declared length");
  fuzz_check(decoded.size() <= wrenfallow::dat::lrs_max_decoded_size(stored.size() - 4),
             "output never exceeds lrs_max_decoded_size of the stream");
}

// The input as content: what the writer compresses, decompress_lrs restores.
void round_trip_as_content(std::span<const std::uint8_t> content) {
  auto stored = wrenfallow::dat::writer::compress_entry(content);
  fuzz_check(stored.has_value(), "compress_entry accepts content below 4 GiB");
  fuzz_check(std::ranges::equal(wrenfallow::dat::decompress_lrs(*stored), content),
             "decompress_lrs(compress_entry(content)) == content");
}

}  // namespace

int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  decode_as_stored(input);
  round_trip_as_content(input);
  return 0;
}
