#include "code_point_writer.hpp"
#include "decoders.hpp"

namespace wrenfallow::dat::text_detail {
namespace {

constexpr bool is_lead_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_trail_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The WHATWG shared UTF-16 decoder, one code unit at a time. A lead surrogate
// waits for its partner; when the next unit is not a trail surrogate the lead
// becomes U+FFFD and that unit is looked at afresh. A lone trail surrogate is
// U+FFFD. At the end, a pending lead surrogate or odd byte (or both) yields a
// single U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(std::string& out) : out_(out) {}

  void feed(char16_t unit) {
    if (lead_surrogate_ != kNoLead) {
      const char16_t lead = lead_surrogate_;
      lead_surrogate_ = kNoLead;
      if (is_trail_surrogate(unit)) {
        append_utf8(out_, 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (unit - 0xDC00));
        return;
      }
      append_utf8(out_, kReplacementCharacter);
    }
    if (is_lead_surrogate(unit)) {
      lead_surrogate_ = unit;
    } else if (is_trail_surrogate(unit)) {
      append_utf8(out_, kReplacementCharacter);
    } else {
      append_utf8(out_, unit);
    }
  }

  void finish(bool odd_byte_left) {
    if (lead_surrogate_ != kNoLead || odd_byte_left) append_utf8(out_, kReplacementCharacter);
    lead_surrogate_ = kNoLead;
  }

 private:
  // Zero is never a surrogate, so it can mark "no lead surrogate waiting".
  static constexpr char16_t kNoLead = 0;

  std::string& out_;
  char16_t lead_surrogate_ = kNoLead;
};

}  // namespace

std::string decode_utf16(std::span<const std::uint8_t> bytes, Utf16ByteOrder order) {
  std::string out;
  // Each two-byte unit becomes at most three UTF-8 bytes (a pair of four
  // input bytes becomes four), plus one replacement at the end.
  out.reserve(bytes.size() / 2 * 3 + 3);
  Utf16Decoder decoder(out);
  const std::size_t whole_units = bytes.size() / 2;
  for (std::size_t i = 0; i < whole_units; ++i) {
    const std::uint8_t first = bytes[2 * i];
    const std::uint8_t second = bytes[2 * i + 1];
    const char16_t unit = order == Utf16ByteOrder::LittleEndian
                              ? static_cast<char16_t>(first | (second << 8))
                              : static_cast<char16_t>((first << 8) | second);
    decoder.feed(unit);
  }
  decoder.finish(bytes.size() % 2 != 0);
  return out;
}

}  // namespace wrenfallow::dat::text_detail
