/*
 * Reads unsigned decimal numbers with an upper bound for command-line and environment values, and
 * turns each failure kind into the message shown to users. Only the text's bytes are checked; no
 * locale or sign other than a leading "+" is involved.
 */
#include "command_line/decimal_number.hpp"

#include <algorithm>

namespace case_runner::detail {

std::string_view reason_text(DecimalError error) noexcept {
  switch (error) {
    case DecimalError::Empty:
      return "cannot parse integer from empty string";
    case DecimalError::InvalidDigit:
      return "invalid digit found in string";
    case DecimalError::TooLarge:
      return "number too large to fit in target type";
  }
  // Reached only for a value outside the three enumerators, for example one made by a cast.
  return "invalid digit found in string";
}

std::expected<std::uint64_t, DecimalError> parse_decimal(std::string_view text,
                                                         std::uint64_t max) noexcept {
  if (text.empty()) return std::unexpected(DecimalError::Empty);
  if (text.front() == '+') text.remove_prefix(1);
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Every byte is checked before any arithmetic, so "99999999999999999999x" is InvalidDigit, not
  // TooLarge, and a lone "+" also lands here once the sign is removed.
  if (text.empty() || !std::ranges::all_of(text, is_digit)) {
    return std::unexpected(DecimalError::InvalidDigit);
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Both checks happen before the operation they guard, so `value` never exceeds `max` and never
    // wraps. With max 255, "256" gives 25 then 250, and 6 > 255 - 250 gives TooLarge; "2550" fails
    // here at 255 > 25.
    if (value > max / 10) return std::unexpected(DecimalError::TooLarge);
    value *= 10;
    if (digit > max - value) return std::unexpected(DecimalError::TooLarge);
    value += digit;
  }
  return value;
}

}  // namespace case_runner::detail
