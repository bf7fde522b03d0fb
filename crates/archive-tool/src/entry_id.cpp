/*
 * Parses ids and id ranges as users write them and formats ids for output. Hex is accepted only
 * after "0x" and is capped at eight digits before conversion. Decimal relies on from_chars to
 * reject values beyond 32 bits. A range splits at its first dash and reuses the single-id parser
 * for each side.
 */
#include "entry_id.hpp"

#include <fmt/format.h>

#include <charconv>

namespace archive_tool {
namespace {

constexpr std::size_t kMaxHexDigits = 8;

bool all_of(std::string_view text, bool (*pred)(char)) {
  for (const char c : text) {
    if (!pred(c)) return false;
  }
  // Empty text fails, so "0x" alone and an empty string are rejected.
  return !text.empty();
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// from_chars on text already known to be digits only: fails only on overflow.
std::optional<std::uint32_t> convert(std::string_view digits, int base) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Overflow is the only failure the callers leave possible; for example, decimal 4294967296 gives
  // result_out_of_range.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_entry_id(std::string_view text) {
  if (text.starts_with("0x")) {
    const std::string_view digits = text.substr(2);
    if (digits.size() > kMaxHexDigits || !all_of(digits, is_hex_digit)) return std::nullopt;
    return convert(digits, 16);
  }
  if (!all_of(text, is_decimal_digit)) return std::nullopt;
  return convert(text, 10);
}

std::optional<IdRange> parse_id_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const auto id = parse_entry_id(text);
    if (!id) return std::nullopt;
    return IdRange{*id, *id};
  }
  const auto low = parse_entry_id(text.substr(0, dash));
  const auto high = parse_entry_id(text.substr(dash + 1));
  // A second dash stays in HIGH's text and fails its digit check, so "1-2-3" is rejected.
  if (!low || !high || *low > *high) return std::nullopt;
  return IdRange{*low, *high};
}

std::string format_entry_id(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

}  // namespace archive_tool
