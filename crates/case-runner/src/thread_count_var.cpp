/*
 * Reads the worker thread count from the variable named by kThreadsVar. thread_count_from_env
 * looks the variable up and, only when it is set, passes its text to parse_thread_count_var and
 * forwards any failure unchanged. An unset variable gives an empty optional, not an error.
 */
#include <fmt/format.h>

#include <limits>

#include "case_runner/settings.hpp"
#include "decimal_number.hpp"

namespace case_runner {

std::expected<std::size_t, SettingFailure> parse_thread_count_var(std::string_view value) {
  const auto count = detail::parse_decimal(value, std::numeric_limits<std::size_t>::max());
  // Zero and any text parse_decimal rejects both give the same message, quoting the raw value.
  if (!count || *count == 0) {
    return std::unexpected(SettingFailure{
        fmt::format("{} is `{}`, should be a positive integer.", kThreadsVar, value)});
  }
  return static_cast<std::size_t>(*count);
}

std::expected<std::optional<std::size_t>, SettingFailure> thread_count_from_env(
    const Environment& env) {
  const auto value = env.var(kThreadsVar);
  if (!value) return std::optional<std::size_t>();
  const auto count = parse_thread_count_var(*value);
  if (!count) return std::unexpected(count.error());
  return std::optional<std::size_t>(*count);
}

}  // namespace case_runner
