#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace case_runner::detail {

// Why a text is not a decimal number of the wanted range.
enum class DecimalError { Empty, InvalidDigit, TooLarge };

// The reason shown to users: "cannot parse integer from empty string",
// "invalid digit found in string" or "number too large to fit in target type".
std::string_view reason_text(DecimalError error) noexcept;

// Reads an unsigned decimal integer no larger than `max`: an optional "+",
// then one or more ASCII digits. A lone "+", a "-" sign or any other
// non-digit is InvalidDigit, whatever the length of the text; only a text of
// digits alone can be TooLarge. Runs in time linear in the text.
std::expected<std::uint64_t, DecimalError> parse_decimal(std::string_view text,
                                                         std::uint64_t max) noexcept;

}  // namespace case_runner::detail
