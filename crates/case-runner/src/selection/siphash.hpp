#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace case_runner::detail {

// SipHash-1-3 (one compression round per block, three finalisation rounds)
// over a byte stream fed in pieces; the digest depends only on the
// concatenated bytes, not on how they were split. Used with both keys 0 to
// derive the shuffle order, which must be the same on every machine.
class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t key0 = 0, std::uint64_t key1 = 0) noexcept;

  void write(std::span<const std::uint8_t> bytes) noexcept;
  void write(std::string_view bytes) noexcept;
  void write_u8(std::uint8_t value) noexcept;
  void write_u64_le(std::uint64_t value) noexcept;

  // The digest of everything written so far; the hasher is left unchanged.
  std::uint64_t finish() const noexcept;

 private:
  void compress(std::uint64_t block) noexcept;

  std::array<std::uint64_t, 4> v_;
  std::array<std::uint8_t, 8> tail_{};
  std::size_t tail_len_ = 0;
  std::uint64_t total_len_ = 0;
};

}  // namespace case_runner::detail
