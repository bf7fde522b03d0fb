/*
 * Builds TimeOptions from three variables, one per case type, each "WARN,CRITICAL" in
 * milliseconds. threshold_from_env splits a value at its first comma and parses both halves
 * through duration_part. It requires warn to be no greater than critical, then converts with
 * saturation. time_options_from_env applies the variables over the defaults in a fixed order and
 * returns the first failure it meets.
 */
#include "command_line/time_thresholds.hpp"

#include "case_runner/text_format.hpp"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "command_line/decimal_number.hpp"

namespace case_runner::detail {
namespace {

using std::chrono::milliseconds;

// Thresholds are accepted up to the unsigned 64-bit range, which
// milliseconds cannot hold; those beyond it saturate, which is equally
// unreachable, instead of wrapping to a negative limit that every case passes.
milliseconds to_milliseconds(std::uint64_t count) {
  // milliseconds::rep is signed, so its maximum fits in uint64_t; any larger count clamps to
  // milliseconds::max().
  constexpr auto kMax = static_cast<std::uint64_t>(milliseconds::max().count());
  return count > kMax ? milliseconds::max() : milliseconds(static_cast<milliseconds::rep>(count));
}

std::expected<std::uint64_t, SettingFailure> duration_part(std::string_view name,
                                                           std::string_view part) {
  const auto count = parse_decimal(part, std::numeric_limits<std::uint64_t>::max());
  if (!count) {
    return std::unexpected(SettingFailure{detail::format(
        "Duration value in variable {} is expected to be a number, but got {}", name, part)});
  }
  return *count;
}

// The thresholds set by variable `name`, or none when it is absent.
std::expected<std::optional<TimeThreshold>, SettingFailure> threshold_from_env(
    std::string_view name, const Environment& env) {
  const std::optional<std::string> value = env.var(name);
  if (!value) return std::optional<TimeThreshold>();
  // Only the first comma splits the value: "10,20,30" leaves "20,30" as the critical part.
  const std::size_t comma = value->find(',');
  if (comma == std::string::npos) {
    return std::unexpected(SettingFailure{detail::format(
        "Duration variable {} expected to have 2 numbers separated by comma, but got {}", name,
        *value)});
  }
  const std::string_view text = *value;
  const auto warn = duration_part(name, text.substr(0, comma));
  if (!warn) return std::unexpected(warn.error());
  const auto critical = duration_part(name, text.substr(comma + 1));
  if (!critical) return std::unexpected(critical.error());
  // Compared as parsed, before saturation; equal values such as "500,500" are accepted, while
  // "600,500" is rejected.
  if (*warn > *critical) {
    return std::unexpected(
        SettingFailure{"Test execution warn time should be less or equal to the critical time"});
  }
  return TimeThreshold{to_milliseconds(*warn), to_milliseconds(*critical)};
}

}  // namespace

std::expected<TimeOptions, SettingFailure> time_options_from_env(bool enforce,
                                                                 const Environment& env) {
  TimeOptions options;
  options.enforce = enforce;
  // Each pair holds a pointer into options, so the loop writes thresholds in place; the list order
  // decides which bad variable is reported first.
  for (auto [name, threshold] : {std::pair{kTimeUnitVar, &options.unit},
                                 std::pair{kTimeIntegrationVar, &options.integration},
                                 std::pair{kTimeDoctestVar, &options.documentation}}) {
    const auto from_env = threshold_from_env(name, env);
    if (!from_env) return std::unexpected(from_env.error());
    // An absent variable leaves that type's default thresholds untouched.
    if (const auto& configured = *from_env) *threshold = *configured;
  }
  return options;
}

}  // namespace case_runner::detail
