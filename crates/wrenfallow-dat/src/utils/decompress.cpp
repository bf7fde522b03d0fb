#include "wrenfallow/dat/utils/decompress.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace wrenfallow::dat {
namespace {

constexpr std::size_t kDeclaredLengthSize = 4;
constexpr std::uint64_t kGroupTokens = 8;
constexpr std::uint64_t kMaxReference = 17;                    // longest back-reference
constexpr std::uint64_t kGroupBytes = 1 + 2 * kGroupTokens;    // densest group: eight references
constexpr std::uint64_t kGroupOutput = kGroupTokens * kMaxReference;
// A back-reference is written as three 8-byte pieces and a run of literals as
// one, whatever their length, so the output buffer is kept this much longer
// than the bytes produced.
constexpr std::size_t kWriteAhead = 24;
// A whole group is decoded without per-token bounds checks when the input
// holds a densest group plus an 8-byte read past its last literal, and the
// output has room for the longest group plus the write-ahead.
constexpr std::ptrdiff_t kFastGroupInput = kGroupBytes + 8;
constexpr std::size_t kFastGroupRoom = kGroupOutput + kWriteAhead;
// Back-references at least this far back are copied in 8-byte pieces. Below
// it a piece may be needed before it is written (under 8), or would read
// bytes the previous token has only just stored, which stalls the processor
// longer than copying the few bytes one at a time.
constexpr std::size_t kWideCopyDistance = 32;
// Where the output starts when the full reservation could not be made.
constexpr std::size_t kFallbackStart = std::size_t{64} * 1024;

std::uint32_t load_u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 8); }

// One decoding run. Bytes of `buffer_` past `produced_` are scratch: tokens
// are written with wide stores that may run past their own end.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> stream, std::uint64_t declared)
      : in_(stream.data()), end_(stream.data() + stream.size()), declared_(declared) {
    reserve(std::min(declared, lrs_max_decoded_size(stream.size())));
  }

  // The output, and how many stream bytes were read.
  std::pair<std::vector<std::uint8_t>, std::size_t> run() && {
    const std::uint8_t* const start = in_;
    while (!ended_) {
      decode_fast_groups();
      if (!ended_) decode_one_token();
    }
    buffer_.resize(produced_);
    return {std::move(buffer_), static_cast<std::size_t>(in_ - start)};
  }

 private:
  // Room for everything the stream can produce, so well-formed input never
  // reallocates; if even that cannot be had, start small and grow.
  void reserve(std::uint64_t expected) {
    expected_ = expected;
    try {
      buffer_.resize(static_cast<std::size_t>(expected) + kWriteAhead);
    } catch (const std::bad_alloc&) {
      buffer_.clear();
    } catch (const std::length_error&) {
      buffer_.clear();
    }
    if (buffer_.empty()) buffer_.resize(std::min<std::uint64_t>(expected, kFallbackStart) + kWriteAhead);
  }

  void ensure_room(std::size_t bytes) {
    if (buffer_.size() - produced_ >= bytes) return;
    buffer_.resize(std::max<std::size_t>(produced_ + bytes,
                                         std::min<std::uint64_t>(2 * buffer_.size(), expected_ + kWriteAhead)));
  }

  // Whole groups (a control byte and its eight tokens) while no token can hit
  // the end of the input, the declared length or the end of the buffer: no
  // per-token bounds checks, runs of literals copied at once, back-references
  // from far enough back copied in 8-byte pieces and nearer ones byte by byte.
  void decode_fast_groups() {
    // Locals, not members: every byte stored through `out` could otherwise
    // alias the members and force them to be reloaded.
    std::uint8_t* const out = buffer_.data();
    const std::uint8_t* in = in_;
    std::size_t pos = produced_;
    while (control_bit_ == 0 && end_ - in >= kFastGroupInput && declared_ - pos >= kGroupOutput &&
           buffer_.size() - pos >= kFastGroupRoom) {
      // The group's control bits, most significant first, at the top of a
      // word; shifted out as tokens are decoded.
      std::uint32_t bits = static_cast<std::uint32_t>(*in++) << 24;
      int tokens_left = static_cast<int>(kGroupTokens);
      while (tokens_left > 0) {
        if ((bits & 0x8000'0000u) == 0) {
          // A run of literals: one 8-byte copy covers the whole run.
          const int run = std::min(std::countl_zero(bits), tokens_left);
          copy8(out + pos, in);
          in += run;
          pos += static_cast<std::size_t>(run);
          bits <<= run;
          tokens_left -= run;
          continue;
        }
        bits <<= 1;
        --tokens_left;
        const std::size_t distance = in[0] | (static_cast<std::size_t>(in[1] & 0xF0) << 4);
        const std::size_t length = (in[1] & 0x0F) + 2;
        in += 2;
        if (distance > pos || distance == 0) {
          // Rare: the end pair, or a distance reaching before the output.
          if (distance == 0) {
            ended_ = true;
            break;
          }
          produced_ = pos;
          copy_back_bytewise(distance, length);
          pos = produced_;
          continue;
        }
        const std::uint8_t* from = out + pos - distance;
        if (distance < kWideCopyDistance) {
          for (std::size_t i = 0; i < length; ++i) out[pos + i] = from[i];
        } else {
          copy8(out + pos, from);
          copy8(out + pos + 8, from + 8);
          copy8(out + pos + 16, from + 16);
        }
        pos += length;
      }
      if (ended_) break;
    }
    in_ = in;
    produced_ = pos;
  }

  // One token with every end test, in the order the format fixes: the
  // declared length and the input before the token, a control byte if one is
  // due, then the token's own bytes.
  void decode_one_token() {
    if (produced_ >= declared_ || in_ >= end_) {
      ended_ = true;
      return;
    }
    if (control_bit_ == 0) {
      control_byte_ = *in_++;
      control_bit_ = 0x80;
    }
    const bool is_reference = (control_byte_ & control_bit_) != 0;
    control_bit_ >>= 1;
    if (!is_reference) {
      if (in_ >= end_) {
        ended_ = true;
        return;
      }
      ensure_room(1);
      buffer_[produced_++] = *in_++;
      return;
    }
    if (end_ - in_ < 2) {
      ended_ = true;
      return;
    }
    const std::size_t distance = in_[0] | (static_cast<std::size_t>(in_[1] & 0xF0) << 4);
    const std::size_t length = (in_[1] & 0x0F) + 2;
    in_ += 2;
    if (distance == 0) {
      ended_ = true;
      return;
    }
    const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(length, declared_ - produced_));
    ensure_room(allowed);
    copy_back_bytewise(distance, allowed);
  }

  // The general copy: byte by byte, from the first byte while fewer than
  // `distance` bytes exist. Nothing to copy from on empty output: the token
  // is skipped. The caller has made room for `length` bytes.
  void copy_back_bytewise(std::size_t distance, std::size_t length) {
    if (produced_ == 0) return;
    std::uint8_t* const out = buffer_.data();
    for (std::size_t i = 0; i < length; ++i, ++produced_) {
      out[produced_] = out[produced_ >= distance ? produced_ - distance : 0];
    }
  }

  const std::uint8_t* in_;
  const std::uint8_t* const end_;
  const std::uint64_t declared_;
  std::uint64_t expected_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::size_t produced_ = 0;
  std::uint8_t control_byte_ = 0;
  std::uint8_t control_bit_ = 0;
  bool ended_ = false;
};

}  // namespace

std::uint64_t lrs_max_decoded_size(std::uint64_t stream_length) noexcept {
  const std::uint64_t tail = stream_length % kGroupBytes;
  const std::uint64_t tail_output = tail == 0 ? 0 : (tail - 1) / 2 * kMaxReference + (tail - 1) % 2;
  return stream_length / kGroupBytes * kGroupOutput + tail_output;
}

std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input) {
  return decompress_lrs_counted(input).output;
}

LrsDecodeResult decompress_lrs_counted(std::span<const std::uint8_t> input) {
  if (input.size() < kDeclaredLengthSize) return {{input.begin(), input.end()}, input.size()};
  auto [output, stream_read] = Decoder(input.subspan(kDeclaredLengthSize), load_u32_le(input.data())).run();
  return {std::move(output), kDeclaredLengthSize + stream_read};
}

}  // namespace wrenfallow::dat
