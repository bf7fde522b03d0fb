#include "format/lzss_stream.hpp"

#include "format/little_endian.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace wrenfallow::dat::format {
namespace {

// How many earlier positions with the same two leading bytes are tried; more
// finds slightly longer matches at a cost that grows on repetitive data.
constexpr int kMaxChainDepth = 64;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Appends tokens, inserting a control byte before every group of eight and
// setting its bit (most significant first) for each back-reference.
class TokenWriter {
 public:
  explicit TokenWriter(std::size_t expected_size) { out_.reserve(expected_size + expected_size / 8 + 1); }

  void literal(std::uint8_t byte) {
    start_token(false);
    out_.push_back(byte);
  }

  void reference(std::size_t distance, std::size_t length) {
    start_token(true);
    const std::array<std::uint8_t, 2> pair = encode_lzss_reference({distance, length});
    out_.insert(out_.end(), pair.begin(), pair.end());
  }

  std::vector<std::uint8_t> take() && { return std::move(out_); }

 private:
  void start_token(bool is_reference) {
    if (control_bit_ == 0) {
      control_at_ = out_.size();
      out_.push_back(0);
      control_bit_ = 0x80;
    }
    if (is_reference) out_[control_at_] |= control_bit_;
    control_bit_ >>= 1;
  }

  std::vector<std::uint8_t> out_;
  std::size_t control_at_ = 0;
  std::uint8_t control_bit_ = 0;
};

// Every earlier position indexed by its two leading bytes, newest first,
// remembered only as far back as a reference can reach.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const std::uint8_t> content)
      : content_(content), head_(1u << 16, kNone), previous_(kLzssMaxDistance + 1, kNone) {}

  void insert(std::size_t pos) {
    if (pos + 1 >= content_.size()) return;
    const std::size_t key = key_at(pos);
    previous_[pos % previous_.size()] = head_[key];
    head_[key] = pos;
  }

  struct Match {
    std::size_t distance = 0;
    std::size_t length = 0;
  };

  // The longest earlier match for the bytes at `pos`; a match may run into
  // the bytes it reproduces, as the decoder copies one byte at a time.
  Match longest_at(std::size_t pos) const {
    Match best;
    if (pos + 1 >= content_.size()) return best;
    const std::size_t limit = std::min(kLzssMaxMatch, content_.size() - pos);
    std::size_t candidate = head_[key_at(pos)];
    for (int depth = 0; candidate != kNone && candidate < pos && pos - candidate <= kLzssMaxDistance &&
                        depth < kMaxChainDepth;
         ++depth) {
      const std::size_t length = common_length(candidate, pos, limit);
      if (length > best.length) {
        best = {pos - candidate, length};
        if (length == limit) break;
      }
      const std::size_t older = previous_[candidate % previous_.size()];
      if (older == kNone || older >= candidate) break;
      candidate = older;
    }
    return best;
  }

 private:
  std::size_t key_at(std::size_t pos) const {
    return static_cast<std::size_t>(content_[pos]) | (static_cast<std::size_t>(content_[pos + 1]) << 8);
  }

  std::size_t common_length(std::size_t earlier, std::size_t pos, std::size_t limit) const {
    std::size_t length = 0;
    while (length < limit && content_[earlier + length] == content_[pos + length]) ++length;
    return length;
  }

  std::span<const std::uint8_t> content_;
  std::vector<std::size_t> head_;
  std::vector<std::size_t> previous_;
};

}  // namespace

std::vector<std::uint8_t> encode_lzss_tokens(std::span<const std::uint8_t> content) {
  TokenWriter tokens(content.size());
  MatchFinder finder(content);
  std::size_t pos = 0;
  while (pos < content.size()) {
    const MatchFinder::Match match = finder.longest_at(pos);
    if (match.length >= kLzssMinMatch) {
      tokens.reference(match.distance, match.length);
      for (std::size_t i = 0; i < match.length; ++i) finder.insert(pos + i);
      pos += match.length;
    } else {
      tokens.literal(content[pos]);
      finder.insert(pos);
      ++pos;
    }
  }
  return std::move(tokens).take();
}

std::vector<std::uint8_t> encode_lzss_stored(std::span<const std::uint8_t> content) {
  const std::vector<std::uint8_t> tokens = encode_lzss_tokens(content);
  std::vector<std::uint8_t> stored;
  stored.reserve(kLzssDeclaredLengthSize + tokens.size());
  append_u32(stored, static_cast<std::uint32_t>(content.size()));
  stored.insert(stored.end(), tokens.begin(), tokens.end());
  return stored;
}

}  // namespace wrenfallow::dat::format
