#pragma once

#include <cstdint>
#include <span>

namespace wrenfallow::dat::sample {

// A small pseudo-random generator (SplitMix64) for generated archives: the
// same seed gives the same sequence on every machine and build, which is all
// a reproducible archive needs. Not for anything secret. Not thread-safe;
// give each thread or each independent stream its own instance.
class DeterministicRandom {
 public:
  explicit DeterministicRandom(std::uint64_t seed) noexcept : state_(seed) {}

  // A generator for sub-stream `stream` of `seed`: independent streams let a
  // part of an archive be regenerated without replaying the parts before it.
  static DeterministicRandom stream_of(std::uint64_t seed, std::uint64_t stream) noexcept {
    DeterministicRandom mixer(seed ^ (stream * 0x9E3779B97F4A7C15ULL));
    return DeterministicRandom(mixer.next());
  }

  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A value in [0, bound); `bound` must be positive. The slight modulo bias
  // does not matter for generated content.
  std::uint32_t below(std::uint32_t bound) noexcept {
    return static_cast<std::uint32_t>(next() % bound);
  }

  // A value in [low, high]; requires low <= high.
  std::uint32_t between(std::uint32_t low, std::uint32_t high) noexcept {
    return low + static_cast<std::uint32_t>(next() % (std::uint64_t{high} - low + 1));
  }

  // True with probability percent / 100.
  bool chance(std::uint32_t percent) noexcept { return below(100) < percent; }

  void fill(std::span<std::uint8_t> out) noexcept {
    std::size_t i = 0;
    while (i < out.size()) {
      std::uint64_t word = next();
      for (int b = 0; b < 8 && i < out.size(); ++b, ++i, word >>= 8) {
        out[i] = static_cast<std::uint8_t>(word);
      }
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace wrenfallow::dat::sample
