#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "case_runner/descriptor.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {

// How a case ended, as the reports show it.
enum class OutcomeKind {
  Passed,
  Failed,
  FailedWithNote,    // `note` says why: an expected failure that did not happen or
                     // lacked its required text, or a failed thread the case started
  FailedTimeLimit,   // passed, but took a critical time under --ensure-time
  Ignored,
};

// A case's outcome: plain data, like every type in this header; read it from
// any thread, change it from one.
struct Outcome {
  OutcomeKind kind = OutcomeKind::Passed;
  std::string note;  // FailedWithNote only

  bool is_failure() const noexcept {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithNote ||
           kind == OutcomeKind::FailedTimeLimit;
  }
};

// A case that was run or skipped, as the scheduler hands it to the reports.
struct CompletedCase {
  const CaseDescriptor* descriptor = nullptr;
  Outcome outcome;
  std::optional<std::chrono::duration<double>> exec_time;  // only with time options
  std::string captured_output;  // raw bytes; empty when capture is off
};

// Tallies and completed-case lists of a run, kept by the scheduler as results
// are reported. Lists are in completion order.
struct RunState {
  std::size_t total = 0;  // selected cases
  std::size_t passed = 0;
  std::size_t failed = 0;  // all three failure kinds
  std::size_t ignored = 0;
  std::size_t measured = 0;
  std::size_t filtered_out = 0;
  std::vector<CompletedCase> passes;       // with their output (for --show-output)
  std::vector<CompletedCase> failures;     // Failed and FailedWithNote
  std::vector<CompletedCase> time_failures;
  std::vector<CompletedCase> ignores;
  // Elapsed time of the run, set just before the run end is reported.
  std::chrono::duration<double> elapsed{0};

  bool any_failed() const noexcept { return failed > 0; }
};

// What a listing counts at its end.
struct ListingCounts {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;  // listed cases still carrying the ignored mark
};

}  // namespace case_runner
