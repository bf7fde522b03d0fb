/*
 * Implements SipHash with one compression round per 8-byte little-endian block and three
 * finalisation rounds. Writes may split input anywhere: bytes that do not fill a block wait in the
 * tail buffer until the next write or finish, so the result depends only on the whole byte
 * sequence written.
 */
#include "selection/siphash.hpp"

#include <bit>

namespace case_runner::detail {
namespace {

void sip_round(std::array<std::uint64_t, 4>& v) noexcept {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

std::uint64_t load_u64_le(const std::uint8_t* p) noexcept {
  std::uint64_t value = 0;
  // Reads from the last byte down, so p[0] ends in the lowest eight bits.
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1) noexcept
    : v_{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL,
         key0 ^ 0x6c7967656e657261ULL, key1 ^ 0x7465646279746573ULL} {}

void SipHasher13::compress(std::uint64_t block) noexcept {
  v_[3] ^= block;
  sip_round(v_);
  v_[0] ^= block;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) noexcept {
  total_len_ += bytes.size();
  // First tops up a partial tail left by earlier writes; only a full tail is compressed.
  std::size_t i = 0;
  while (tail_len_ > 0 && tail_len_ < 8 && i < bytes.size()) tail_[tail_len_++] = bytes[i++];
  if (tail_len_ == 8) {
    compress(load_u64_le(tail_.data()));
    tail_len_ = 0;
  }
  for (; i + 8 <= bytes.size(); i += 8) compress(load_u64_le(bytes.data() + i));
  while (i < bytes.size()) tail_[tail_len_++] = bytes[i++];
}

void SipHasher13::write(std::string_view bytes) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
  write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void SipHasher13::write_u8(std::uint8_t value) noexcept { write(std::span(&value, 1)); }

void SipHasher13::write_u64_le(std::uint64_t value) noexcept {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  write(bytes);
}

std::uint64_t SipHasher13::finish() const noexcept {
  // Works on a copy, so finish leaves the hasher unchanged.
  std::array<std::uint64_t, 4> v = v_;
  // The final block carries the total length modulo 256 in its top byte and the tail bytes below
  // it; e.g. after 11 bytes, 3 tail bytes remain and 0x0B sits on top.
  std::uint64_t last = (total_len_ & 0xFF) << 56;
  for (std::size_t i = 0; i < tail_len_; ++i) last |= std::uint64_t{tail_[i]} << (8 * i);
  v[3] ^= last;
  sip_round(v);
  v[0] ^= last;
  v[2] ^= 0xFF;
  for (int round = 0; round < 3; ++round) sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace case_runner::detail
