#include "format/lzss_stream.hpp"

#include "format/little_endian.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrenfallow::dat::format {
namespace {

constexpr std::uint64_t kGroupBytes = 1 + 2 * kLzssGroupTokens;  // densest group: eight references
constexpr std::uint64_t kGroupOutput = kLzssGroupTokens * kLzssMaxMatch;
// In whole groups every token is written as one 16-byte copy, whatever it
// produces (a literal too, read from the input), plus an 8-byte piece for the
// rare 17-byte reference, so the output buffer is kept this much longer than
// the bytes produced.
constexpr std::size_t kPiece = 8;
constexpr std::size_t kWide = 2 * kPiece;
constexpr std::size_t kWriteAhead = 3 * kPiece;
// A whole group is decoded without per-token bounds checks when the input
// holds a densest group plus the wide reads from its last literal, and the
// output has room for the longest group plus the write-ahead.
constexpr std::ptrdiff_t kFastGroupInput = kGroupBytes + kWriteAhead;
constexpr std::size_t kFastGroupRoom = kGroupOutput + kWriteAhead;
// Where the output starts when the full reservation could not be made.
constexpr std::size_t kFallbackStart = std::size_t{64} * 1024;

void copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, kPiece); }
// All 16 bytes are read before any is written: a back-reference nearer than
// 16 reads where it writes (the bytes it needs lie before `to`).
void copy16(std::uint8_t* to, const std::uint8_t* from) {
  std::array<std::uint8_t, kWide> bytes{};
  std::memcpy(bytes.data(), from, kWide);
  std::memcpy(to, bytes.data(), kWide);
}

// Where each token of a group starts in the bytes after its control byte, and
// which of those starts are back-references, for every control byte.
struct GroupShape {
  std::array<std::uint8_t, kLzssGroupTokens> offsets{};
  std::uint16_t reference_starts = 0;  // bit i: a back-reference starts at byte i
  std::uint8_t length = 0;             // token bytes in the group
};

constexpr std::array<GroupShape, 256> make_group_shapes() {
  std::array<GroupShape, 256> shapes{};
  for (unsigned control = 0; control < shapes.size(); ++control) {
    GroupShape& shape = shapes[control];
    unsigned at = 0;
    for (unsigned k = 0; k < kLzssGroupTokens; ++k) {
      shape.offsets[k] = static_cast<std::uint8_t>(at);
      if ((control & (0x80U >> k)) != 0) {
        shape.reference_starts = static_cast<std::uint16_t>(shape.reference_starts | (1U << at));
        at += 2;
      } else {
        at += 1;
      }
    }
    shape.length = static_cast<std::uint8_t>(at);
  }
  return shapes;
}
constexpr std::array<GroupShape, 256> kGroupShapes = make_group_shapes();

// The parts of a back-reference that its second byte decides: the distance's
// high bits, in place, and the length.
struct SecondByteTables {
  std::array<std::uint16_t, 256> distance_high{};
  std::array<std::uint8_t, 256> length{};
};

constexpr SecondByteTables make_second_byte_tables() {
  SecondByteTables tables;
  for (unsigned b2 = 0; b2 < 256; ++b2) {
    const LzssReference reference = decode_lzss_reference(0, static_cast<std::uint8_t>(b2));
    tables.distance_high[b2] = static_cast<std::uint16_t>(reference.distance);
    tables.length[b2] = static_cast<std::uint8_t>(reference.length);
  }
  return tables;
}
constexpr SecondByteTables kSecondByte = make_second_byte_tables();

// Whether a back-reference of the group, at `tokens` shaped by `shape`, needs
// the careful path: one whose length is greater than its distance (so a
// 16-byte copy would read bytes it has not written yet) at a distance under
// 16, which takes in the end pair (distance 0) too. Reads 17 bytes at
// `tokens`.
bool group_needs_care(const std::uint8_t* tokens, const GroupShape& shape) {
#if defined(__SSE2__)
  // All sixteen possible starts at once: byte i as b1, byte i + 1 as b2. With
  // b2 < 16 the distance is b1 and the length b2 + 2, so the length exceeds
  // the distance when b1 <= b2 + 1 (a distance of 16 with length 17 is caught
  // too; it is rare and the careful path is exact for it as well).
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,portability-simd-intrinsics): unaligned SSE2 loads
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tokens));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tokens + 1));
  const auto at_most = [](__m128i v, __m128i bound) { return _mm_cmpeq_epi8(_mm_min_epu8(v, bound), v); };
  const __m128i near = _mm_and_si128(at_most(second, _mm_set1_epi8(15)),
                                     at_most(first, _mm_add_epi8(second, _mm_set1_epi8(1))));
  const auto starts = static_cast<unsigned>(_mm_movemask_epi8(near));
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,portability-simd-intrinsics)
  return (starts & shape.reference_starts) != 0;
#else
  for (unsigned k = 0; k < kLzssGroupTokens; ++k) {
    const unsigned at = shape.offsets[k];
    if ((shape.reference_starts & (1U << at)) == 0) continue;
    const LzssReference reference = decode_lzss_reference(tokens[at], tokens[at + 1]);
    if (reference.distance < kWide && reference.length > reference.distance) return true;
  }
  return false;
#endif
}

// A token's source and output length: the literal's own input byte and 1,
// replaced by the back-reference's when `is_reference` is non-zero. Done
// without a branch: the kind of each token is a coin toss to the processor,
// and compilers turn a plain conditional into exactly that branch.
[[gnu::always_inline]] inline void choose_token(unsigned is_reference, const std::uint8_t*& from,
                                                std::size_t& produced, const std::uint8_t* reference_from,
                                                std::size_t reference_length) {
#if defined(__x86_64__)
  asm("test %[is_reference], %[is_reference]\n\t"
      "cmovnz %[reference_from], %[from]\n\t"
      "cmovnz %[reference_length], %[produced]"
      : [from] "+r"(from), [produced] "+r"(produced)
      : [is_reference] "r"(is_reference), [reference_from] "r"(reference_from),
        [reference_length] "r"(reference_length)
      : "cc");
#else
  if (is_reference != 0) {
    from = reference_from;
    produced = reference_length;
  }
#endif
}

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
      // Until the output is as long as the longest distance, a reference may
      // reach before it, so each is checked; after that none can.
      if (produced_ < kLzssMaxDistance) {
        decode_fast_groups<true>();
      } else {
        decode_fast_groups<false>();
      }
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
  // or back-reference, is the same 16-byte copy (and an 8-byte piece after it
  // for the rare 17-byte reference) from a source chosen without a branch
  // (the literal's own input byte, or the output `distance` back), so the
  // processor does not have to guess the kind of each token. A 16-byte copy
  // is exact for any distance of 16 or more, and for a shorter one that its
  // length does not overlap; a group holding any other reference (the end
  // pair among them) is left to the careful path as a whole. One 16-byte
  // copy rather than two 8-byte ones measured about a sixth faster: a
  // reference to output written a few tokens earlier waits for those stores
  // to reach the cache, and the wide copy halves the loads and stores in
  // flight.
  // `kMayReachBefore`: the output is shorter than the longest distance, so
  // each reference is also checked against it.
  template <bool kMayReachBefore>
  void decode_fast_groups() {
    if (control_bit_ != 0) return;
    // Locals, not members: every byte stored through `out` could otherwise
    // alias the members and force them to be reloaded.
    std::uint8_t* const out = buffer_.data();
    const std::uint8_t* in = in_;
    std::size_t pos = produced_;
    // A group starts only where the input holds a whole densest group with
    // its wide reads, and where the longest group and its write-ahead stay
    // within both the declared length and the buffer.
    if (end_ - in < kFastGroupInput || declared_ < kGroupOutput || buffer_.size() < kFastGroupRoom) return;
    const std::uint8_t* const last_group = end_ - kFastGroupInput;
    std::size_t last_pos = std::min<std::uint64_t>(declared_ - kGroupOutput, buffer_.size() - kFastGroupRoom);
    if constexpr (kMayReachBefore) last_pos = std::min(last_pos, kLzssMaxDistance - 1);
    while (in <= last_group && pos <= last_pos) {
      const unsigned control = in[0];
      const std::uint8_t* const tokens = in + 1;
      if (control == 0) {
        copy8(out + pos, tokens);
        in = tokens + kLzssGroupTokens;
        pos += kLzssGroupTokens;
        continue;
      }
      const GroupShape& shape = kGroupShapes[control];
      if (group_needs_care(tokens, shape)) [[unlikely]] break;
      std::uint8_t* to = out + pos;
#pragma GCC unroll 8
      for (unsigned k = 0; k < kLzssGroupTokens; ++k) {
        const std::uint8_t* from = tokens + shape.offsets[k];
        const std::size_t b2 = from[1];
        const std::size_t distance = std::size_t{from[0]} + kSecondByte.distance_high[b2];
        const unsigned is_reference = control & (0x80U >> k);
        std::size_t reach = distance;
        if constexpr (kMayReachBefore) {
          const auto written = static_cast<std::size_t>(to - out);
          if (is_reference != 0 && distance > written) [[unlikely]] {
            to = out + copy_unusual_reference(written, {distance, kSecondByte.length[b2]});
            continue;
          }
          reach = std::min(distance, written);  // a literal's unused source stays inside the buffer
        }
        std::size_t produced = 1;
        choose_token(is_reference, from, produced, to - reach, kSecondByte.length[b2]);
        copy16(to, from);
        if (produced > kWide) [[unlikely]] copy8(to + kWide, from + kWide);
        to += produced;
      }
      in = tokens + shape.length;
      pos = static_cast<std::size_t>(to - out);
    }
    in_ = in;
    produced_ = pos;
  }

  // A back-reference reaching before the output, met in a whole group (so
  // the declared length cannot cut it): copied byte by byte. Returns the new
  // output length.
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
