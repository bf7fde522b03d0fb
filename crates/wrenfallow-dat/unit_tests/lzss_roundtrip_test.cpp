/*
 * Exercises the archive LZSS encoder against the decompressor. Exact token streams pin the format
 * for small inputs: a control byte whose bits, highest first, mark each of the next eight tokens
 * as a literal (0) or a two-byte reference (1). compress_entry output, a four-byte little-endian
 * size followed by the stream, must decode back to the input across generated content, be consumed
 * only up to the stream's end, and shrink repetitive input below fixed bounds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace {

using wrenfallow::dat::decompress_lrs;
using wrenfallow::dat::writer::compress_entry;
using wrenfallow::dat::writer::encode_lzss_tokens;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Deterministic for a seed: the low byte of each Mersenne Twister draw.
Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

Bytes repeated(const Bytes& block, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// Records shaped like id-to-name maps: little-endian ids, short counted names
// with shared prefixes, the kind of content archives mostly hold.
Bytes text_like_records(std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const std::vector<std::string> stems{"Portal_", "Dungeon_", "Hall of ", "Tower ", "Crypt_", "Outpost "};
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    // Ids rise by about three per record with 0 to 2 of jitter and are stored little-endian,
    // followed by a one-byte length and a name of at most 12 characters built on one of six stems.
    const std::uint32_t id = 0x0E000000u + static_cast<std::uint32_t>(i * 3 + rng() % 3);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(id >> (8 * k)));
    const std::string name = stems[rng() % stems.size()] + std::to_string(rng() % 5000);
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

// Random bytes where most stretches copy an earlier stretch, from near and
// far (beyond the reach of a reference too), so every match path is used.
Bytes patchwork(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < n) {
    // The first eight bytes and about a third of later steps are literals from only six values, so
    // short chance matches also occur.
    if (out.size() < 8 || rng() % 3 == 0) {
      out.push_back(static_cast<std::uint8_t>(rng() % 6));
      continue;
    }
    // Distances up to 6000 reach past 4095, and lengths up to 40 exceed the 17 one reference
    // holds; a distance below the length copies bytes written earlier in the same loop, repeating
    // a short period.
    const std::size_t distance = 1 + rng() % std::min<std::size_t>(out.size(), 6000);
    const std::size_t length = 1 + rng() % 40;
    for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
  }
  // The last copy can overshoot n, so the result is trimmed.
  out.resize(n);
  return out;
}

struct TokenCase {
  std::string name;
  Bytes content;
  Bytes tokens;
};

// Lets gtest show the case name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TokenCase& c) { return os << c.name; }

class EncoderTokens : public ::testing::TestWithParam<TokenCase> {};

// For "abcabcabca", control 0x10 leaves bits 7 to 5 clear for a, b and c and sets bit 4 for the
// reference, which copies the remaining seven bytes from distance 3, overlapping what it writes; a
// run of 18 'x' is one literal then 17 bytes from distance 1, and a run of 20 needs a second
// reference for the last 2.
TEST_P(EncoderTokens, ExactStream) { EXPECT_EQ(encode_lzss_tokens(GetParam().content), GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(
    Lzss, EncoderTokens,
    ::testing::Values(TokenCase{"empty", {}, {}},
                      TokenCase{"two_literals", bytes_of("ab"), {0x00, 'a', 'b'}},
                      // The overlapping reference of the worked example.
                      TokenCase{"abc_pattern", bytes_of("abcabcabca"), {0x10, 'a', 'b', 'c', 0x03, 0x05}},
                      TokenCase{"run_of_eighteen", Bytes(18, 'x'), {0x40, 'x', 0x01, 0x0F}},
                      TokenCase{"run_of_twenty_splits_the_reference", Bytes(20, 'x'), {0x60, 'x', 0x01, 0x0F, 0x01, 0x00}},
                      TokenCase{"ninth_token_starts_a_new_group", bytes_of("abcdefghij"),
                                {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 'i', 'j'}}),
    [](const auto& info) { return info.param.name; });

struct RoundTripCase {
  std::string name;
  Bytes content;
};

std::ostream& operator<<(std::ostream& os, const RoundTripCase& c) { return os << c.name; }

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToTheSameBytes) {
  const Bytes& content = GetParam().content;
  const auto stored = compress_entry(content);
  ASSERT_TRUE(stored) << stored.error().message;
  ASSERT_GE(stored->size(), 4u);
  // The first four bytes, little-endian, declare the uncompressed size; 10000 bytes gives 0x10
  // 0x27 0x00 0x00.
  const std::uint32_t declared =
      (*stored)[0] | ((*stored)[1] << 8) | ((*stored)[2] << 16) | (std::uint32_t{(*stored)[3]} << 24);
  EXPECT_EQ(declared, content.size());
  // decompress_lrs takes the stored form, size prefix included.
  const Bytes decoded = decompress_lrs(*stored);
  ASSERT_EQ(decoded.size(), content.size());
  EXPECT_TRUE(decoded == content) << "first difference at "
                                  << std::mismatch(decoded.begin(), decoded.end(), content.begin()).first -
                                         decoded.begin();
  // Bytes stored after the stream are never read: the count stops at the
  // stream's last token.
  Bytes padded = *stored;
  // A control byte of 0xFF marks eight references, so a decoder that read on would lengthen or
  // change the output.
  padded.insert(padded.end(), {0xFF, 0x01, 0x0F, 0x01, 0x0F});
  const auto counted = wrenfallow::dat::decompress_lrs_counted(padded);
  // consumed covers the prefix and stream exactly, none of the padding.
  EXPECT_EQ(counted.consumed, stored->size());
  EXPECT_TRUE(counted.output == content);
}

// Each value 0 to 255 once; repeated three times, later copies can match at distance 256.
Bytes all_byte_values() {
  Bytes out(256);
  for (int i = 0; i < 256; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Lzss, RoundTrip,
    ::testing::Values(
        RoundTripCase{"empty", {}}, RoundTripCase{"one_byte", {0x00}}, RoundTripCase{"two_equal_bytes", {7, 7}},
        RoundTripCase{"every_byte_value", repeated(all_byte_values(), 3)},
        RoundTripCase{"random_incompressible", random_bytes(5000, 1)},
        RoundTripCase{"run_of_ten_thousand", Bytes(10000, 'x')},
        RoundTripCase{"period_three", repeated(bytes_of("abc"), 5000)},
        RoundTripCase{"period_nine", repeated(bytes_of("abcdefghi"), 900)},
        // Repeats at the longest reachable distance, one past it, and far beyond.
        RoundTripCase{"repeat_at_distance_4095", repeated(random_bytes(4095, 2), 3)},
        RoundTripCase{"repeat_at_distance_4096", repeated(random_bytes(4096, 3), 3)},
        RoundTripCase{"repeat_at_distance_5000", repeated(random_bytes(5000, 4), 2)},
        RoundTripCase{"text_like_records", text_like_records(3000, 5)},
        RoundTripCase{"patchwork_small", patchwork(3000, 6)}, RoundTripCase{"patchwork_large", patchwork(300000, 7)}),
    [](const auto& info) { return info.param.name; });

TEST(LzssRoundTrip, ManyRandomPatchworks) {
  for (std::uint32_t seed = 100; seed < 400; ++seed) {
    // Lengths are seed * 7 mod 2500, e.g. 700 bytes for seed 100 and 6 for seed 358, never zero
    // since 7 and 2500 share no factor.
    const Bytes content = patchwork(seed * 7 % 2500, seed);
    ASSERT_EQ(decompress_lrs(compress_entry(content).value()), content) << "seed " << seed;
  }
}

// Repetitive content must actually shrink: an encoder that fell back to
// literals would still round-trip.
TEST(LzssRoundTrip, RepetitiveContentShrinks) {
  struct Expectation {
    std::string name;
    Bytes content;
    std::size_t at_most;
  };
  // For the run, the 9999 bytes after the first literal need 589 references (9999 / 17 = 588, plus
  // one), 1178 bytes, and 73 more control bytes, 1259 bytes in all; for the repeat, 4095 literals
  // at nine bits each make 4606 bytes and the second copy gets 720 more, 5331 in all; records must
  // at least halve.
  const std::vector<Expectation> table{
      // 17 bytes per two-byte reference plus a control byte per eight.
      {"run", Bytes(10000, 'x'), 4 + 1 + 1 + 1 + (9999 / 17 + 1) * 2 + (9999 / 17 + 2) / 8 + 1},
      {"repeat_at_distance_4095", repeated(random_bytes(4095, 2), 2), 4 + 4095 * 9 / 8 + 1 + 4095 / 17 * 3},
      {"text_like_records", text_like_records(3000, 5), text_like_records(3000, 5).size() / 2},
  };
  // Each stored size, prefix included, must not exceed its bound.
  for (const auto& e : table) EXPECT_LE(compress_entry(e.content).value().size(), e.at_most) << e.name;
}

}  // namespace
