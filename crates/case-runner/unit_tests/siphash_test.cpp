#include "selection/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace case_runner::detail {
namespace {

// Published SipHash-1-3 digests with both keys 0 (the same values CPython's
// bytes hash gives with a zero hash seed).
struct Vector {
  const char* input_hex;
  std::uint64_t digest;
};

constexpr Vector kVectors[] = {
    {"61", 0x407448d2b89b1813},
    {"616263", 0xc03bc3a0042630f2},
    {"00010203040506", 0x2f098ab0c751325a},
    {"0001020304050607", 0xead411e67ebe2eea},
    {"000102030405060708", 0x75927f9d95124362},
    {"000102030405060708090a0b0c0d0e", 0xf30eb725bb91c9ea},
    {"000102030405060708090a0b0c0d0e0f", 0x8972188433a5c5b7},
    {"000102030405060708090a0b0c0d0e0f10", 0x4883c49a2c009c1d},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d"
     "2e2f303132333435363738393a3b3c3d3e3f",
     0x75e05fd5bbc870c6},
    {"01000000000000000200000000000000", 0xfb058313e6201d48},
};

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TEST(SipHash13, DigestsOfKnownInputs) {
  for (const Vector& v : kVectors) {
    SipHasher13 hasher;
    hasher.write(from_hex(v.input_hex));
    EXPECT_EQ(hasher.finish(), v.digest) << v.input_hex;
  }
}

// The shuffle feeds the name digest in many small writes; the digest must
// not depend on where the stream was cut, including cuts inside the 8-byte
// blocks the hash consumes.
TEST(SipHash13, DigestIgnoresHowTheStreamIsSplit) {
  for (const Vector& v : kVectors) {
    const auto bytes = from_hex(v.input_hex);
    for (std::size_t cut1 = 0; cut1 <= bytes.size(); ++cut1) {
      for (std::size_t cut2 = cut1; cut2 <= bytes.size(); ++cut2) {
        SipHasher13 hasher;
        const std::span<const std::uint8_t> all(bytes);
        hasher.write(all.subspan(0, cut1));
        hasher.write(all.subspan(cut1, cut2 - cut1));
        hasher.write(all.subspan(cut2));
        ASSERT_EQ(hasher.finish(), v.digest) << v.input_hex << " cut at " << cut1 << "," << cut2;
      }
    }
  }
}

TEST(SipHash13, IntegerWritesAreLittleEndianBytes) {
  // The last vector is the 64-bit values 1 and 2, little-endian: exactly
  // what a shuffle draw hashes.
  SipHasher13 hasher;
  hasher.write_u64_le(1);
  hasher.write_u64_le(2);
  EXPECT_EQ(hasher.finish(), 0xfb058313e6201d48u);

  SipHasher13 bytes;
  bytes.write_u8(0x61);
  bytes.write(std::string_view("bc"));
  EXPECT_EQ(bytes.finish(), 0xc03bc3a0042630f2u);
}

TEST(SipHash13, FinishLeavesTheStreamOpen) {
  SipHasher13 hasher;
  hasher.write(std::string_view("a"));
  EXPECT_EQ(hasher.finish(), 0x407448d2b89b1813u);
  EXPECT_EQ(hasher.finish(), 0x407448d2b89b1813u);
  hasher.write(std::string_view("bc"));
  EXPECT_EQ(hasher.finish(), 0xc03bc3a0042630f2u);
}

}  // namespace
}  // namespace case_runner::detail
