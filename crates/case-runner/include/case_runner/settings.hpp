#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_runner/descriptor.hpp"
#include "case_runner/environment.hpp"

namespace case_runner {

// Which cases run with respect to their ignored mark: only unmarked ones (the
// default), all (--include-ignored), or only marked ones (--ignored).
enum class IgnoredHandling { NotIgnoredOnly, All, IgnoredOnly };
// --color: colour when the output is a terminal that has colours, always, never.
enum class ColourSetting { Auto, Always, Never };
// --format: the report's format.
enum class OutputFormat { Pretty, Terse, Json, Junit };

// Warn and critical running times for one case type; a time at or above a
// value has reached it. Values too large to represent saturate at
// milliseconds::max(), which no run reaches.
struct TimeThreshold {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;

  bool operator==(const TimeThreshold&) const = default;
};

// Time options: on with --report-time or --ensure-time. Plain data; the
// methods only read it, so a shared instance may be used from any thread.
struct TimeOptions {
  bool enforce = false;  // --ensure-time: a critical time fails the case
  TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeThreshold documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

  // The thresholds for `type` (unknown cases: fixed 60 s and 120 s).
  TimeThreshold threshold_for(CaseType type) const noexcept;
  // Whether `t` is at or above the warn (critical) value for `type`.
  bool is_warn(CaseType type, std::chrono::duration<double> t) const noexcept;
  bool is_critical(CaseType type, std::chrono::duration<double> t) const noexcept;

  bool operator==(const TimeOptions&) const = default;
};

// Everything the command line and the environment decide before a run.
struct RunSettings {
  bool list = false;
  std::vector<std::string> filters;  // free arguments, in command-line order
  bool exact = false;
  std::vector<std::string> skip;  // every --skip value, in command-line order
  IgnoredHandling ignored = IgnoredHandling::NotIgnoredOnly;
  bool exclude_expected_failures = false;
  bool run_cases = true;        // off with --bench without --test
  bool run_benchmarks = false;  // --bench
  std::optional<std::string> logfile;
  bool capture = true;
  std::optional<std::size_t> test_threads;  // --test-threads only; the variable is read at run start
  ColourSetting colour = ColourSetting::Auto;
  OutputFormat format = OutputFormat::Pretty;
  bool show_output = false;
  std::optional<TimeOptions> time_options;
  bool shuffle = false;  // --shuffle or the shuffle variable
  std::optional<std::uint64_t> shuffle_seed;
  bool fail_fast = false;
  bool force_run_in_process = false;

  bool operator==(const RunSettings&) const = default;
};

// An environment setting cannot be used (threshold, shuffle-seed or
// thread-count variable). The runner reports it as a failure of the main
// thread, with `message` as the failure message, and ends with status 101.
struct SettingFailure {
  std::string message;
};

// Reads a thread-count variable value: an optional "+" then decimal digits,
// at least 1 and within size_t. Anything else gives the failure
// "<thread-count variable> is `<value>`, should be a positive integer.".
// Pure; thread-safe.
std::expected<std::size_t, SettingFailure> parse_thread_count_var(std::string_view value);

// The thread-count variable of `env`: no value when it is absent (or not
// valid UTF-8), else parse_thread_count_var of its value. Read it only when
// a run starts without --test-threads; the fallback (processor count) is the
// caller's.
std::expected<std::optional<std::size_t>, SettingFailure> thread_count_from_env(
    const Environment& env);

}  // namespace case_runner
