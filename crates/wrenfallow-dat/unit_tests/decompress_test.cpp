#include "wrenfallow/dat/utils/decompress.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "allocation_probe.hpp"

namespace {

using wrenfallow::dat::decompress_lrs;
using wrenfallow::dat::decompress_lrs_counted;
using wrenfallow::dat::lrs_max_decoded_size;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A declared length followed by a token stream.
Bytes stored(std::uint32_t declared, const Bytes& stream) {
  Bytes out(4 + stream.size());
  for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(declared >> (8 * k));
  std::ranges::copy(stream, out.begin() + 4);
  return out;
}

// Stream of the worked example: three literals a b c, then distance 3 length 7.
const Bytes kAbcStream{0x10, 'a', 'b', 'c', 0x03, 0x05};

struct DecodeCase {
  std::string name;
  Bytes input;
  Bytes expected;
};

std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesExactBytes) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(decompress_lrs(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decompress, DecodeTable,
    ::testing::Values(
        DecodeCase{"empty_input_comes_back_empty", {}, {}},
        DecodeCase{"three_bytes_come_back_unchanged", {0x01, 0x02, 0x03}, {0x01, 0x02, 0x03}},
        DecodeCase{"declared_length_alone_gives_nothing", stored(5, {}), {}},
        DecodeCase{"declared_zero_ignores_the_stream", stored(0, {0x00, 'a', 'b'}), {}},
        DecodeCase{"worked_example", stored(10, kAbcStream), bytes_of("abcabcabca")},
        DecodeCase{"declared_eight_cuts_inside_the_reference", stored(8, kAbcStream), bytes_of("abcabcab")},
        DecodeCase{"stream_running_out_before_declared_length", stored(100, kAbcStream), bytes_of("abcabcabca")},
        DecodeCase{"bytes_after_the_declared_length_are_ignored",
                   stored(3, {0x00, 'a', 'b', 'c', 'd', 'e'}), bytes_of("abc")},
        DecodeCase{"distance_one_repeats_the_last_byte_seventeen_times", stored(18, {0x40, 'x', 0x01, 0x0F}),
                   Bytes(18, 'x')},
        DecodeCase{"distance_one_run_cut_at_declared_length", stored(10, {0x40, 'x', 0x01, 0x0F}), Bytes(10, 'x')},
        // While fewer than `distance` bytes exist, copies come from the first
        // byte; once enough exist, from `distance` back.
        DecodeCase{"distance_beyond_output_copies_from_first_byte", stored(6, {0x20, 'a', 'b', 0x05, 0x02}),
                   bytes_of("abaaaa")},
        DecodeCase{"distance_beyond_output_then_catches_up", stored(6, {0x20, 'a', 'b', 0x03, 0x02}),
                   bytes_of("abaaba")},
        // Distance 0x100 comes from the high nibble of the second byte: not an end.
        DecodeCase{"high_nibble_gives_distance_256", stored(3, {0x40, 'a', 0x00, 0x10}), bytes_of("aaa")},
        DecodeCase{"pair_00_00_ends_decoding", stored(10, {0x40, 'a', 0x00, 0x00, 'z', 'z'}), bytes_of("a")},
        DecodeCase{"distance_zero_with_length_bits_ends_decoding", stored(10, {0x40, 'a', 0x00, 0x0F, 'z'}),
                   bytes_of("a")},
        DecodeCase{"control_byte_as_last_byte_ends_decoding",
                   stored(20, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00}), bytes_of("abcdefgh")},
        DecodeCase{"reference_bit_with_one_byte_left_ends_decoding", stored(20, {0x40, 'a', 0x01}), bytes_of("a")},
        DecodeCase{"exactly_eight_tokens_need_no_further_control_byte",
                   stored(8, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}), bytes_of("abcdefgh")},
        DecodeCase{"ninth_token_takes_a_new_control_byte",
                   stored(11, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x40, 'i', 0x01, 0x00}),
                   bytes_of("abcdefghiii")},
        DecodeCase{"bits_are_taken_most_significant_first",
                   stored(9, {0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x07, 0x00}), bytes_of("abcdefgab")},
        // The back-reference on empty output is skipped; the literals after it
        // still decode.
        DecodeCase{"reference_on_empty_output_is_skipped", stored(5, {0x80, 0x01, 0x0F, 'a', 'b'}), bytes_of("ab")},
        DecodeCase{"reference_far_back_on_empty_output_is_skipped", stored(5, {0xC0, 0x05, 0x02, 0x34, 0x2F, 'q'}),
                   bytes_of("q")},
        // Distances of eight or more within a long reference: the copy must
        // repeat what it has just written.
        DecodeCase{"distance_eight_length_seventeen_repeats_the_pattern",
                   stored(25, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x80, 0x08, 0x0F}),
                   bytes_of("abcdefghabcdefghabcdefgha")},
        DecodeCase{"distance_eight_cut_at_declared_length",
                   stored(20, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x80, 0x08, 0x0F}),
                   bytes_of("abcdefghabcdefghabcd")},
        DecodeCase{"distance_nine_with_overlap",
                   stored(26, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x40, 'i', 0x09, 0x0F}),
                   bytes_of("abcdefghiabcdefghiabcdefgh")},
        DecodeCase{"huge_declared_length_with_tiny_input", stored(0xFFFFFFFF, {0x00, 'a'}), bytes_of("a")}),
    [](const auto& info) { return info.param.name; });

// Cutting the worked example after each byte: what is decoded so far.
TEST(Decompress, TruncatedWorkedExampleYieldsWhatWasDecoded) {
  const Bytes full = stored(10, kAbcStream);
  const std::vector<std::string> expected_by_length{
      "",     // 4: declared length only: stream exhausted before a token
      "",     // 5: control byte as last byte
      "a",    // 6
      "ab",   // 7
      "abc",  // 8
      "abc",  // 9: one byte left for a back-reference
      "abcabcabca",
  };
  for (std::size_t length = 0; length < 4; ++length) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(decompress_lrs(cut), cut) << "length " << length;
  }
  for (std::size_t i = 0; i < expected_by_length.size(); ++i) {
    const std::size_t length = 4 + i;
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(decompress_lrs(cut), bytes_of(expected_by_length[i])) << "length " << length;
  }
}

// How far the decoder read when it stopped: the declared length, control
// bytes and whole tokens, nothing after the stop and not a lone byte left for
// a back-reference. The output is always decompress_lrs's.
struct CountedCase {
  std::string name;
  Bytes input;
  std::size_t consumed;
};

TEST(Decompress, CountedReportsTheBytesReadWhenDecodingStopped) {
  const Bytes eight_literals{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  Bytes eight_then_more = eight_literals;
  eight_then_more.insert(eight_then_more.end(), {0x00, 'i', 'j'});
  const std::vector<CountedCase> table{
      {"empty_input", {}, 0},
      {"three_bytes_unchanged", {0x01, 0x02, 0x03}, 3},
      {"declared_length_alone", stored(5, {}), 4},
      {"declared_zero_reads_no_token", stored(0, {0x00, 'a', 'b'}), 4},
      {"worked_example_to_its_end", stored(10, kAbcStream), 10},
      {"cut_inside_a_reference_still_read_the_reference", stored(8, kAbcStream), 10},
      {"stream_running_out_reads_everything", stored(100, kAbcStream), 10},
      {"bytes_after_the_declared_length_are_not_read", stored(3, {0x00, 'a', 'b', 'c', 'd', 'e'}), 8},
      {"end_pair_is_read_later_bytes_are_not", stored(10, {0x40, 'a', 0x00, 0x00, 'z', 'z'}), 8},
      {"control_byte_as_last_byte_is_read", stored(20, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00}), 14},
      {"lone_byte_for_a_reference_is_not_read", stored(20, {0x40, 'a', 0x01}), 6},
      {"output_complete_after_eight_tokens_needs_no_control_byte", stored(8, eight_then_more), 13},
      {"reference_on_empty_output_is_read", stored(5, {0x80, 0x01, 0x0F, 'a', 'b'}), 9},
  };
  for (const CountedCase& c : table) {
    const auto [output, consumed] = decompress_lrs_counted(c.input);
    EXPECT_EQ(output, decompress_lrs(c.input)) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
  }
}

TEST(Decompress, MaxDecodedSizeOfStreamLengths) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> table{
      {0, 0},    {1, 0},     {2, 1},     {3, 17},    {4, 18},     {5, 34},   {15, 119},
      {16, 120}, {17, 136},  {18, 136},  {19, 137},  {20, 153},   {34, 272}, {33, 256},
      {1700, 13600}, {1716, 13720},  {0xFFFFFFFFull, 34'359'738'360ull}};  // 2^32 - 1 is 17 x 252645135
  for (const auto& [length, bound] : table) EXPECT_EQ(lrs_max_decoded_size(length), bound) << "length " << length;
  for (std::uint64_t length = 0; length < 200; ++length) EXPECT_LE(lrs_max_decoded_size(length), 8 * length);
}

// The densest stream a decoder can actually use (one literal first, then
// nothing but 17-byte references) reaches the bound whenever its length
// leaves a tail of 16, so the bound is tight.
TEST(Decompress, DensestStreamReachesTheBound) {
  for (int groups = 0; groups < 4; ++groups) {
    Bytes stream{0x7F, 'x'};
    for (int i = 0; i < 7; ++i) stream.insert(stream.end(), {0x01, 0x0F});
    for (int g = 0; g < groups; ++g) {
      stream.push_back(0xFF);
      for (int i = 0; i < 8; ++i) stream.insert(stream.end(), {0x01, 0x0F});
    }
    const Bytes out = decompress_lrs(stored(0xFFFFFFFF, stream));
    EXPECT_EQ(out.size(), lrs_max_decoded_size(stream.size())) << groups << " extra groups";
    EXPECT_EQ(out, Bytes(out.size(), 'x'));
  }
}

// A damaged declared length must not become an allocation: what is reserved
// is bounded by what the stream could produce.
TEST(Decompress, HugeDeclaredLengthAllocatesOnlyWhatTheStreamCanProduce) {
  const Bytes input = stored(0xFFFFFFFF, {0x40, 'z', 0x01, 0x0F});
  Bytes out;
  std::size_t largest = 0;
  {
    AllocationProbe probe;
    out = decompress_lrs(input);
    largest = probe.largest_request();
  }
  EXPECT_EQ(out, Bytes(18, 'z'));
  EXPECT_LT(largest, 1024u);
}

// When even the bounded reservation is refused, decoding still gives every
// byte, growing the output as it goes, and nothing escapes.
TEST(Decompress, RefusedReservationStillDecodesEverything) {
  Bytes stream;
  Bytes expected;
  for (int group = 0; group < 20000; ++group) {
    stream.push_back(0x00);
    for (int k = 0; k < 8; ++k) {
      stream.push_back(static_cast<std::uint8_t>(group * 8 + k * 3));
      expected.push_back(stream.back());
    }
  }
  constexpr std::size_t kLimit = 1 << 20;
  ASSERT_GT(lrs_max_decoded_size(stream.size()), kLimit);  // so the first reservation is refused
  const Bytes input = stored(0xFFFFFFFF, stream);
  Bytes out;
  {
    AllocationProbe refusing(kLimit);
    EXPECT_NO_THROW(out = decompress_lrs(input));
  }
  EXPECT_EQ(out, expected);
}

// Straightforward one-byte-at-a-time decoder used to check the decoder's wide
// copies and literal runs on streams no one wrote by hand; `consumed` counts
// the input bytes it read.
Bytes decode_byte_at_a_time(const Bytes& input, std::size_t* consumed = nullptr) {
  if (consumed != nullptr) *consumed = input.size();
  if (input.size() < 4) return input;
  const std::uint64_t declared = input[0] | (input[1] << 8) | (input[2] << 16) | (std::uint64_t{input[3]} << 24);
  Bytes out;
  std::size_t i = 4;
  std::uint8_t control = 0;
  std::uint8_t bit = 0;
  while (out.size() < declared && i < input.size()) {
    if (bit == 0) {
      control = input[i++];
      bit = 0x80;
    }
    if ((control & bit) == 0) {
      if (i >= input.size()) break;
      out.push_back(input[i++]);
    } else {
      if (i + 1 >= input.size()) break;
      const std::size_t distance = input[i] | ((input[i + 1] & 0xF0) << 4);
      const std::size_t length = (input[i + 1] & 0x0F) + 2;
      i += 2;
      if (distance == 0) break;
      for (std::size_t k = 0; k < length && out.size() < declared && !out.empty(); ++k) {
        out.push_back(out[out.size() >= distance ? out.size() - distance : 0]);
      }
    }
    bit >>= 1;
  }
  if (consumed != nullptr) *consumed = i;
  return out;
}

// Random token streams of up to `max_groups` groups: runs of literals,
// references of every distance class (overlapping, just written, far back,
// beyond the output) and, rarely, the end pair, under declared lengths that
// cut anywhere.
Bytes random_stream(std::mt19937& rng, std::size_t max_groups = 120) {
  Bytes stream;
  std::size_t produced_estimate = 0;
  const std::size_t groups = rng() % max_groups;
  for (std::size_t g = 0; g < groups; ++g) {
    const auto control = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0 : rng());
    stream.push_back(control);
    for (unsigned bit = 0x80; bit != 0; bit >>= 1) {
      if ((control & bit) == 0) {
        stream.push_back(static_cast<std::uint8_t>(rng()));
        ++produced_estimate;
        continue;
      }
      std::size_t distance = 0;
      switch (rng() % 6) {
        case 0: distance = 1 + rng() % 7; break;
        case 1: distance = 8 + rng() % 24; break;
        case 2: distance = 32 + rng() % 100; break;
        case 3: distance = 1 + rng() % (produced_estimate + 1); break;
        case 4: distance = produced_estimate + 1 + rng() % 50; break;
        default: distance = rng() % 600 == 0 ? 0 : 1 + rng() % 4095; break;
      }
      distance = std::min<std::size_t>(distance, 4095);
      const std::size_t length = 2 + rng() % 16;
      stream.push_back(static_cast<std::uint8_t>(distance & 0xFF));
      stream.push_back(static_cast<std::uint8_t>(((distance >> 8) << 4) | (length - 2)));
      produced_estimate += length;
    }
  }
  // Cut anywhere, including inside a token.
  if (!stream.empty() && rng() % 2 == 0) stream.resize(rng() % stream.size());
  return stream;
}

// Decodes `stream` under a random declared length and checks output and
// bytes read against the byte-at-a-time decoder.
void expect_agreement(std::mt19937& rng, const Bytes& stream, int round) {
  std::uint32_t declared = 0;
  switch (rng() % 3) {
    case 0: declared = 0xFFFFFFFFu; break;
    case 1: declared = static_cast<std::uint32_t>(rng() % 20000); break;
    default: declared = static_cast<std::uint32_t>(decode_byte_at_a_time(stored(0xFFFFFFFFu, stream)).size()); break;
  }
  const Bytes input = stored(declared, stream);
  const Bytes out = decompress_lrs(input);
  std::size_t consumed = 0;
  ASSERT_EQ(out, decode_byte_at_a_time(input, &consumed)) << "round " << round;
  ASSERT_LE(out.size(), lrs_max_decoded_size(stream.size()));
  const auto counted = decompress_lrs_counted(input);
  ASSERT_EQ(counted.output, out) << "round " << round;
  ASSERT_EQ(counted.consumed, consumed) << "round " << round;
}

TEST(Decompress, AgreesWithByteAtATimeDecodingOnRandomStreams) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 4000; ++round) expect_agreement(rng, random_stream(rng), round);
}

// Long enough that most of the output lies more than the longest distance
// past its start, where references are no longer checked against it.
TEST(Decompress, AgreesWithByteAtATimeDecodingOnLongRandomStreams) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 200; ++round) expect_agreement(rng, random_stream(rng, 3000), round);
}

}  // namespace
