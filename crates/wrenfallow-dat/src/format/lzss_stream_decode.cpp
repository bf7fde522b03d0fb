#include "format/lzss_stream.hpp"

#include "format/little_endian.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace wrenfallow::dat::format {
namespace {

constexpr std::uint64_t kGroupBytes = 1 + 2 * kLzssGroupTokens;  // densest group: eight references
constexpr std::uint64_t kGroupOutput = kLzssGroupTokens * kLzssMaxMatch;
// In whole groups every token is written in 8-byte pieces, whatever it
// produces (a literal too, read from the input), up to three of them, so the
// output buffer is kept this much longer than the bytes produced.
constexpr std::size_t kPiece = 8;
constexpr std::size_t kWriteAhead = 3 * kPiece;
// A whole group is decoded without per-token bounds checks when the input
// holds a densest group plus the pieces read from its last literal, and the
// output has room for the longest group plus the write-ahead.
constexpr std::ptrdiff_t kFastGroupInput = kGroupBytes + kWriteAhead;
constexpr std::size_t kFastGroupRoom = kGroupOutput + kWriteAhead;
// Where the output starts when the full reservation could not be made.
constexpr std::size_t kFallbackStart = std::size_t{64} * 1024;

void copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, kPiece); }

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): a
// branch-free choice between two buffers is made on their addresses
std::uintptr_t address_of(const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); }
const std::uint8_t* pointer_at(std::uintptr_t address) { return reinterpret_cast<const std::uint8_t*>(address); }
// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)

// One decoding run. Bytes of `buffer_` past `produced_` are scratch: tokens
// are written with wide stores that may run past their own end.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> stream, std::uint64_t declared)
      : begin_(stream.data()), in_(stream.data()), end_(stream.data() + stream.size()), declared_(declared) {
    reserve(std::min(declared, lzss_max_decoded_size(stream.size())));
  }

  std::vector<std::uint8_t> run() {
    while (!ended_) {
      decode_fast_groups();
      if (!ended_) decode_one_token();
    }
    buffer_.resize(produced_);
    return std::move(buffer_);
  }

  // Stream bytes read; once run() has returned, those read before the stop.
  std::size_t consumed() const { return static_cast<std::size_t>(in_ - begin_); }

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
  // the end of the input, the declared length or the end of the buffer. A
  // group of eight literals is one 8-byte copy. Otherwise each token, literal
  // or back-reference, is the same two 8-byte copies (a third for the rare
  // 17-byte reference) from a source chosen without a branch (the literal's
  // own input byte, or the output `distance` back), so the processor does not
  // have to guess the kind of each token. Pieces copied in order are exact
  // for any distance of 8 or more: each reads only bytes already final.
  // Nearer distances, distances reaching before the output and the end pair
  // are rare and leave the fast path.
  void decode_fast_groups() {
    // Locals, not members: every byte stored through `out` could otherwise
    // alias the members and force them to be reloaded.
    std::uint8_t* const out = buffer_.data();
    const std::uint8_t* in = in_;
    std::size_t pos = produced_;
    while (control_bit_ == 0 && pos >= kPiece && end_ - in >= kFastGroupInput && declared_ - pos >= kGroupOutput &&
           buffer_.size() - pos >= kFastGroupRoom) {
      const unsigned control = *in++;
      if (control == 0) {
        copy8(out + pos, in);
        in += kLzssGroupTokens;
        pos += kLzssGroupTokens;
        continue;
      }
      bool end_pair = false;
      // The control bits from the top of a word: an arithmetic shift of bit k
      // to the bottom gives the token's mask, all ones for a back-reference.
      const auto bits = static_cast<std::int64_t>(static_cast<std::uint64_t>(control) << 56);
#pragma GCC unroll 8
      for (unsigned k = 0; k < kLzssGroupTokens; ++k) {
        const auto pick_reference = static_cast<std::uintptr_t>((bits << k) >> 63);
        const LzssReference reference = decode_lzss_reference(in[0], in[1]);
        // With at least 8 bytes out, one unsigned test finds a back-reference
        // nearer than 8 (the end pair included) or reaching before the output.
        if (((reference.distance - kPiece) & pick_reference) > pos - kPiece) [[unlikely]] {
          in += 2;
          if (reference.distance == 0) {
            end_pair = true;
            break;
          }
          pos = copy_unusual_reference(pos, reference);
          continue;
        }
        // The select is done on addresses with the mask: compilers turn a
        // plain conditional into the very branch this loop exists to avoid.
        const std::uintptr_t from_address = (address_of(out + pos) - reference.distance) & pick_reference;
        const std::uint8_t* const from = pointer_at(from_address | (address_of(in) & ~pick_reference));
        const std::size_t produced = 1 + ((reference.length - 1) & pick_reference);
        copy8(out + pos, from);
        copy8(out + pos + kPiece, from + kPiece);
        if (produced > 2 * kPiece) [[unlikely]] copy8(out + pos + 2 * kPiece, from + 2 * kPiece);
        pos += produced;
        in += 1 + (pick_reference & 1U);
      }
      if (end_pair) {
        ended_ = true;
        break;
      }
    }
    in_ = in;
    produced_ = pos;
  }

  // A back-reference of distance under 8 or reaching before the output, met
  // in a whole group (so the declared length cannot cut it): copied byte by
  // byte. Returns the new output length.
  [[gnu::noinline]] std::size_t copy_unusual_reference(std::size_t pos, LzssReference reference) {
    produced_ = pos;
    copy_back_bytewise(reference.distance, reference.length);
    return produced_;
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
    const LzssReference reference = decode_lzss_reference(in_[0], in_[1]);
    in_ += 2;
    if (reference.distance == 0) {
      ended_ = true;
      return;
    }
    const auto allowed = static_cast<std::size_t>(std::min<std::uint64_t>(reference.length, declared_ - produced_));
    ensure_room(allowed);
    copy_back_bytewise(reference.distance, allowed);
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

  const std::uint8_t* const begin_;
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

std::uint64_t lzss_max_decoded_size(std::uint64_t stream_length) noexcept {
  const std::uint64_t tail = stream_length % kGroupBytes;
  const std::uint64_t tail_output = tail == 0 ? 0 : (tail - 1) / 2 * kLzssMaxMatch + (tail - 1) % 2;
  return stream_length / kGroupBytes * kGroupOutput + tail_output;
}

LrsDecodeResult decode_lzss_stream(std::span<const std::uint8_t> stored) {
  if (stored.size() < kLzssDeclaredLengthSize) return {{stored.begin(), stored.end()}, stored.size()};
  Decoder decoder(stored.subspan(kLzssDeclaredLengthSize), load_u32(stored.data()));
  LrsDecodeResult result;
  result.output = decoder.run();
  result.consumed = kLzssDeclaredLengthSize + decoder.consumed();
  return result;
}

}  // namespace wrenfallow::dat::format
