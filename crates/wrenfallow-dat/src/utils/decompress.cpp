#include "wrenfallow/dat/utils/decompress.hpp"

#include "format/lzss_stream.hpp"

namespace wrenfallow::dat {

std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input) {
  return format::decode_lzss_stream(input).output;
}

LrsDecodeResult decompress_lrs_counted(std::span<const std::uint8_t> input) {
  return format::decode_lzss_stream(input);
}

std::uint64_t lrs_max_decoded_size(std::uint64_t stream_length) noexcept {
  return format::lzss_max_decoded_size(stream_length);
}

}  // namespace wrenfallow::dat
