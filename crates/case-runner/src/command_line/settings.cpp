/*
 * Maps each case type to its warn and critical time limits and tests a measured duration against
 * them, and reads the thread-count variable into a positive count. An absent variable is not an
 * error but an empty optional. A variable that is zero or does not parse becomes a SettingFailure
 * naming the variable and its text.
 */
#include "case_runner/settings.hpp"

#include "case_runner/text_format.hpp"

#include <chrono>
#include <limits>

#include "command_line/decimal_number.hpp"

namespace case_runner {

// Unknown falls out of the switch to the fixed limits below, so every enumerator gets a threshold.
TimeThreshold TimeOptions::threshold_for(CaseType type) const noexcept {
  switch (type) {
    case CaseType::Unit:
      return unit;
    case CaseType::Integration:
      return integration;
    case CaseType::Documentation:
      return documentation;
    case CaseType::Unknown:
      break;
  }
  // Cases of no known type are not configurable: generous fixed limits.
  return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

bool TimeOptions::is_warn(CaseType type, std::chrono::duration<double> t) const noexcept {
  // Inclusive: a case that takes exactly the warn time already counts as a warning.
  return t >= threshold_for(type).warn;
}

bool TimeOptions::is_critical(CaseType type, std::chrono::duration<double> t) const noexcept {
  return t >= threshold_for(type).critical;
}

std::expected<std::size_t, SettingFailure> parse_thread_count_var(std::string_view value) {
  const auto count = detail::parse_decimal(value, std::numeric_limits<std::size_t>::max());
  // Zero is rejected here; parse_decimal already bounds the value by the size_t maximum, so the
  // cast below cannot narrow.
  if (!count || *count == 0) {
    return std::unexpected(SettingFailure{
        detail::format("{} is `{}`, should be a positive integer.", kThreadsVar, value)});
  }
  return static_cast<std::size_t>(*count);
}

std::expected<std::optional<std::size_t>, SettingFailure> thread_count_from_env(
    const Environment& env) {
  const auto value = env.var(kThreadsVar);
  // No variable gives an empty optional rather than an error, so the caller can fall back to
  // another source.
  if (!value) return std::optional<std::size_t>();
  const auto count = parse_thread_count_var(*value);
  if (!count) return std::unexpected(count.error());
  return std::optional<std::size_t>(*count);
}

}  // namespace case_runner
