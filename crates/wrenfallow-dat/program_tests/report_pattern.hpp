#pragma once

// Golden report texts with holes for the parts that change from run to run
// (thread identifiers, source lines, elapsed times). Everything outside a hole
// is compared byte for byte.

#include <string>
#include <string_view>
#include <vector>

namespace parity_tests {

// A run of decimal digits.
inline constexpr std::string_view kNumberHole = "\u27E8n\u27E9";
// An elapsed time as the report writes it: digits, a point, two digits.
inline constexpr std::string_view kTimeHole = "\u27E8time\u27E9";

struct PatternMatch {
  bool matched = false;
  std::vector<std::string> holes;  // what filled each hole, in order
  std::string mismatch;            // where and how the text left the pattern
};

namespace detail {

inline std::size_t digits_at(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - pos;
}

// The length of the hole's filling at `pos`, or 0 when the text does not
// fill the hole there.
inline std::size_t hole_length(std::string_view hole, std::string_view text, std::size_t pos) {
  const std::size_t whole = digits_at(text, pos);
  if (whole == 0 || hole == kNumberHole) return whole;
  if (pos + whole >= text.size() || text[pos + whole] != '.') return 0;
  const std::size_t fraction = digits_at(text, pos + whole + 1);
  return fraction == 2 ? whole + 1 + fraction : 0;
}

inline std::string excerpt(std::string_view s, std::size_t pos) {
  return std::string(s.substr(pos, 60));
}

}  // namespace detail

// Matches `text` against `pattern` from start to end.
inline PatternMatch match_pattern(std::string_view pattern, std::string_view text) {
  PatternMatch result;
  std::size_t p = 0;
  std::size_t t = 0;
  while (p < pattern.size()) {
    std::string_view hole;
    if (pattern.substr(p).starts_with(kNumberHole)) hole = kNumberHole;
    if (pattern.substr(p).starts_with(kTimeHole)) hole = kTimeHole;
    if (!hole.empty()) {
      const std::size_t n = detail::hole_length(hole, text, t);
      if (n == 0) {
        result.mismatch = "at byte " + std::to_string(t) + " expected a number, found \"" +
                          detail::excerpt(text, t) + "\"";
        return result;
      }
      result.holes.emplace_back(text.substr(t, n));
      p += hole.size();
      t += n;
      continue;
    }
    if (t >= text.size() || pattern[p] != text[t]) {
      result.mismatch = "at byte " + std::to_string(t) + " expected \"" + detail::excerpt(pattern, p) +
                        "\", found \"" + detail::excerpt(text, t) + "\"";
      return result;
    }
    ++p;
    ++t;
  }
  if (t != text.size()) {
    result.mismatch = "unexpected text after the end: \"" + detail::excerpt(text, t) + "\"";
    return result;
  }
  result.matched = true;
  return result;
}

}  // namespace parity_tests
