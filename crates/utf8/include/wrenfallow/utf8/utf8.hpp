#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrenfallow::utf8 {

// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// An inclusive range of byte values.
struct ByteRange {
  unsigned char low;
  unsigned char high;

  constexpr bool contains(unsigned char byte) const noexcept { return byte >= low && byte <= high; }
};

// Every continuation byte after the first lies in this range.
inline constexpr ByteRange kContinuation{0x80, 0xBF};

// The length in bytes of the well-formed sequences that `lead` starts: 1 for
// ASCII, 2 to 4 for a lead byte, 0 for a byte that starts none (continuation
// bytes, C0, C1 and F5 to FF).
std::size_t sequence_length(unsigned char lead) noexcept;

// The bytes that may follow `lead` in a well-formed sequence. Narrower than
// kContinuation after E0, ED, F0 and F4: that rules out overlong forms,
// surrogates and values past U+10FFFF at the earliest byte that shows them.
// Meaningful only when sequence_length(lead) is 2 to 4.
ByteRange first_continuation(unsigned char lead) noexcept;

// One step through a byte string: a well-formed sequence of `length` bytes,
// or one maximal ill-formed subpart of `length` bytes (at least 1): the
// longest prefix of a well-formed sequence, or a single byte that starts
// none.
struct Step {
  std::size_t length;
  bool valid;
};

// The step at the start of `text`, which must not be empty.
Step next_step(std::string_view text) noexcept;

// Whether all of `text` is well-formed UTF-8 (no overlong form, surrogate,
// value past U+10FFFF or truncated sequence).
bool is_valid(std::string_view text) noexcept;

// `bytes` as text: every maximal ill-formed subpart replaced by one U+FFFD,
// so "\xF1\x80\x80\xE1\x80\xC2" gives three replacements. Valid input comes
// back unchanged.
std::string lossy(std::string_view bytes);

}  // namespace wrenfallow::utf8
