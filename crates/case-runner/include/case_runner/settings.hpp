#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "case_runner/descriptor.hpp"

namespace case_runner {

enum class IgnoredHandling { NotIgnoredOnly, All, IgnoredOnly };
enum class ColorSetting { Auto, Always, Never };
enum class OutputFormat { Pretty, Terse, Json, Junit };

// Warn and critical running times for one case type; a time at or above a
// value has reached it.
struct TimeThreshold {
  std::chrono::milliseconds warn;
  std::chrono::milliseconds critical;
};

// Time options: on with --report-time or --ensure-time.
struct TimeOptions {
  bool enforce = false;  // --ensure-time: a critical time fails the case
  TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeThreshold documentation{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

  // The thresholds for `type` (unknown cases: fixed 60 s and 120 s).
  TimeThreshold threshold_for(CaseType type) const noexcept;
  bool is_warn(CaseType type, std::chrono::duration<double> t) const noexcept;
  bool is_critical(CaseType type, std::chrono::duration<double> t) const noexcept;
};

// Everything the command line and the environment decide before a run.
struct RunSettings {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  IgnoredHandling ignored = IgnoredHandling::NotIgnoredOnly;
  bool exclude_expected_failures = false;
  bool run_cases = true;        // off with --bench without --test
  bool run_benchmarks = false;  // --bench
  std::optional<std::string> logfile;
  bool capture = true;
  std::optional<std::size_t> test_threads;  // --test-threads only; the variable is read at run start
  ColorSetting color = ColorSetting::Auto;
  OutputFormat format = OutputFormat::Pretty;
  bool show_output = false;
  std::optional<TimeOptions> time_options;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  bool fail_fast = false;
  bool force_run_in_process = false;
};

}  // namespace case_runner
