#include "code_point_writer.hpp"
#include "decoders.hpp"

namespace wrenfallow::dat::text_detail {
namespace {

// The WHATWG UTF-8 decoder as a byte-at-a-time state machine. The lower and
// upper boundaries narrow the first continuation byte after E0, ED, F0 and
// F4, which rules out overlong forms, surrogates and values past U+10FFFF at
// the earliest byte that shows them. A byte that does not fit ends the
// sequence with one U+FFFD and is then looked at afresh, so each maximal
// malformed subpart costs exactly one replacement.
class Utf8Decoder {
 public:
  explicit Utf8Decoder(std::string& out) : out_(out) {}

  void feed(std::uint8_t byte) {
    if (bytes_needed_ == 0) {
      start_sequence(byte);
      return;
    }
    if (byte < lower_ || byte > upper_) {
      reset();
      append_utf8(out_, kReplacementCharacter);
      start_sequence(byte);  // the byte is processed again as a fresh start
      return;
    }
    lower_ = 0x80;
    upper_ = 0xBF;
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    if (++bytes_seen_ == bytes_needed_) {
      append_utf8(out_, code_point_);
      reset();
    }
  }

  // Input that ends inside a sequence yields one U+FFFD.
  void finish() {
    if (bytes_needed_ != 0) {
      reset();
      append_utf8(out_, kReplacementCharacter);
    }
  }

 private:
  void start_sequence(std::uint8_t byte) {
    if (byte <= 0x7F) {
      out_.push_back(static_cast<char>(byte));
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      bytes_needed_ = 1;
      code_point_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      if (byte == 0xE0) lower_ = 0xA0;
      if (byte == 0xED) upper_ = 0x9F;
      bytes_needed_ = 2;
      code_point_ = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      if (byte == 0xF0) lower_ = 0x90;
      if (byte == 0xF4) upper_ = 0x8F;
      bytes_needed_ = 3;
      code_point_ = byte & 0x07;
    } else {
      append_utf8(out_, kReplacementCharacter);
    }
  }

  void reset() {
    code_point_ = 0;
    bytes_needed_ = 0;
    bytes_seen_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
  }

  std::string& out_;
  char32_t code_point_ = 0;
  int bytes_needed_ = 0;
  int bytes_seen_ = 0;
  std::uint8_t lower_ = 0x80;
  std::uint8_t upper_ = 0xBF;
};

}  // namespace

std::string decode_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());  // exact for valid input; replacements may grow it
  Utf8Decoder decoder(out);
  for (const std::uint8_t byte : bytes) decoder.feed(byte);
  decoder.finish();
  return out;
}

}  // namespace wrenfallow::dat::text_detail
