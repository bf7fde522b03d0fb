/*
 * Formats durations as fixed-decimal seconds, and writes doubles as the shortest exact decimal
 * with no exponent; shortest_plain_decimal takes the digits and exponent from the standard
 * library's shortest scientific form and places the decimal point itself.
 */
#include "reports/time_format.hpp"

#include "case_runner/text_format.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace case_runner {

std::string format_case_time(std::chrono::duration<double> time) {
  return detail::format("{:.3f}s", time.count());
}

std::string format_elapsed(std::chrono::duration<double> time) {
  return detail::format("{:.2f}s", time.count());
}

namespace {

// The shortest round-trip digits of a finite, non-negative value and the
// decimal exponent of its first digit: 0.00125 -> {"125", -3}.
struct ShortestDigits {
  std::string digits;
  int exponent = 0;
};

ShortestDigits shortest_digits(double value) {
  // Scientific form without a precision is the shortest round-trip form:
  // "d[.ddd]e[+-]xx".
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double in scientific form
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e_pos = text.find('e');
  ShortestDigits result;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') result.digits.push_back(c);
  }
  const std::string_view exponent = text.substr(e_pos + 1);
  // The exponent part always carries a sign, so parsing starts one character past the 'e' and
  // skips the sign; from_chars would not accept a leading plus.
  const bool negative = exponent.front() == '-';
  std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), result.exponent);
  if (negative) result.exponent = -result.exponent;
  return result;
}

}  // namespace

std::string shortest_plain_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  // Negative zero gets no sign, so -0.0 is written "0".
  std::string sign = std::signbit(value) && value != 0.0 ? "-" : "";
  const ShortestDigits d = shortest_digits(std::fabs(value));
  const int digit_count = static_cast<int>(d.digits.size());
  if (d.exponent < 0) {
    // Example: 0.00125 has digits "125" and exponent -3, giving "0." plus two zeros plus "125".
    return sign + "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const int integer_digits = d.exponent + 1;
  // Example: 1.5e20 has digits "15" and 21 integer digits, so 19 zeros follow; 12.5 has digits
  // "125" and 2 integer digits and is split below as "12.5".
  if (integer_digits >= digit_count) {
    return sign + d.digits +
           std::string(static_cast<std::size_t>(integer_digits - digit_count), '0');
  }
  return sign + d.digits.substr(0, static_cast<std::size_t>(integer_digits)) + "." +
         d.digits.substr(static_cast<std::size_t>(integer_digits));
}

}  // namespace case_runner
