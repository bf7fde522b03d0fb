#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "case_runner/events.hpp"
#include "case_runner/report.hpp"
#include "execution/case_thread.hpp"
#include "execution/failure_report.hpp"
#include "wrenfallow/io/io_error.hpp"

namespace case_runner::detail {

inline constexpr std::chrono::seconds kLongRunningAfter{60};

struct ScheduleConfig {
  std::size_t thread_count = 1;  // 1: one case after another; more: in parallel
  bool run_cases = true;         // off: every case is reported ignored unrun
  bool fail_fast = false;
  CaseRunConfig case_config;
  // How long a case runs before its long-running notice (parallel runs only).
  std::chrono::nanoseconds long_running_after = kLongRunningAfter;
};

// Why scheduling stopped before every case was reported.
struct ScheduleFailure {
  enum class Kind { ReportWrite, ThreadSpawn } kind;
  wrenfallow::io::IoError error;
  FailureSite site;  // where the spawn failure was raised
};

struct ScheduleResult {
  std::optional<ScheduleFailure> failure;
  // Cases left running when the run stopped early (fail fast, or a failure
  // above); their threads were detached.
  bool abandoned_running_cases = false;
};

// Starts `cases` in order, at most `thread_count` at a time, and reports each
// start, long-running notice and result on `report` from the calling thread,
// keeping the tallies in `state`. Results are reported in completion order.
// With fail fast, nothing is started after a failed result is reported and,
// in parallel, cases still running are abandoned.
ScheduleResult schedule_cases(std::span<const CaseDescriptor> cases, const ScheduleConfig& config,
                              RunReport& report, RunState& state);

}  // namespace case_runner::detail
