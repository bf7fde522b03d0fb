// Ids and id ranges as users write them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "entry_id.hpp"

namespace archive_tool {
namespace {

// One row of the id table: the text a user types, and the id it must parse to or nullopt where
// parse_entry_id must refuse it.
struct IdCase {
  std::string text;
  std::optional<std::uint32_t> id;
};

class EntryIdText : public testing::TestWithParam<IdCase> {};

// The optional result is compared whole, so a refused text must give an empty optional and an
// accepted one exactly the listed value.
TEST_P(EntryIdText, ParsesOrRefuses) { EXPECT_EQ(parse_entry_id(GetParam().text), GetParam().id); }

// Hex needs a lower-case "0x" and one to eight digits of either case, with leading zeros counting
// toward the eight ("0x00000001" passes, "0x000000001" fails). Decimal allows leading zeros and
// values up to 4294967295. Signs, spaces, stray letters and empty text are refused.
INSTANTIATE_TEST_SUITE_P(Table, EntryIdText,
                         testing::Values(IdCase{"0x27000001", 0x27000001}, IdCase{"0x1", 1},
                                         IdCase{"0xffffffff", 0xFFFFFFFF}, IdCase{"0xAbC", 0xABC},
                                         IdCase{"0x00000001", 1}, IdCase{"42", 42}, IdCase{"0", 0},
                                         IdCase{"4294967295", 0xFFFFFFFF}, IdCase{"007", 7},
                                         IdCase{"4294967296", std::nullopt}, IdCase{"0x", std::nullopt},
                                         IdCase{"0x123456789", std::nullopt}, IdCase{"0x000000001", std::nullopt},
                                         IdCase{"0X1", std::nullopt}, IdCase{"x1", std::nullopt},
                                         IdCase{"", std::nullopt}, IdCase{"-1", std::nullopt},
                                         IdCase{"+1", std::nullopt}, IdCase{" 1", std::nullopt},
                                         IdCase{"1 ", std::nullopt}, IdCase{"0x1g", std::nullopt},
                                         IdCase{"12a", std::nullopt}));

struct RangeCase {
  std::string text;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
};

class IdRangeText : public testing::TestWithParam<RangeCase> {};

TEST_P(IdRangeText, ParsesOrRefuses) {
  const auto range = parse_id_range(GetParam().text);
  // Presence is checked first, so the bounds are compared only when both sides hold a range.
  ASSERT_EQ(range.has_value(), GetParam().range.has_value());
  const auto& expected = GetParam().range;
  if (range && expected) {
    EXPECT_EQ(std::make_pair(range->low, range->high), *expected);
  }
}

// A lone id gives a range whose low and high are both that id. Each bound may be hex or decimal
// ("16-0x20" is 16 to 32), and low may equal high. Reversed, one-sided, three-part and non-numeric
// ranges are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, IdRangeText,
    testing::Values(RangeCase{"0x10", std::pair{0x10U, 0x10U}}, RangeCase{"5-9", std::pair{5U, 9U}},
                    RangeCase{"0x27000000-0x27ffffff", std::pair{0x27000000U, 0x27FFFFFFU}},
                    RangeCase{"7-7", std::pair{7U, 7U}}, RangeCase{"16-0x20", std::pair{16U, 32U}},
                    RangeCase{"9-5", std::nullopt}, RangeCase{"5-", std::nullopt}, RangeCase{"-5", std::nullopt},
                    RangeCase{"1-2-3", std::nullopt}, RangeCase{"", std::nullopt}, RangeCase{"a-b", std::nullopt}));

// The output is "0x" plus eight upper-case hex digits, zero-padded, as the 0 case shows.
TEST(EntryIdFormat, IsZeroPaddedUpperCaseHex) {
  EXPECT_EQ(format_entry_id(0x0E000001), "0x0E000001");
  EXPECT_EQ(format_entry_id(0), "0x00000000");
  EXPECT_EQ(format_entry_id(0xFFFFFFFF), "0xFFFFFFFF");
}

}  // namespace
}  // namespace archive_tool
