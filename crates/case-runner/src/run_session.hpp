#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <span>

#include "case_runner/command_line.hpp"
#include "case_runner/descriptor.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/report.hpp"
#include "execution/case_thread.hpp"
#include "scheduler.hpp"

namespace case_runner::detail {

using ReportFactory = std::function<std::expected<std::unique_ptr<RunReport>, wrenfallow::io::IoError>(
    const RunSettings& settings, ReportOutput& output, const Environment& env, bool multi_threaded)>;

// Where a session writes, and the parts tests replace: the report factory,
// the long-running interval and thread creation.
struct SessionIo {
  ReportOutput& output;  // standard output: help, listings, run reports
  ReportOutput& errors;  // standard error: "error: " lines, the log-file warning,
                         // failure reports of the main thread
  ReportFactory make_report;
  std::chrono::nanoseconds long_running_after = kLongRunningAfter;
  ThreadCreator create_thread = &pthread_create;
};

struct SessionEnd {
  int status = 0;  // 0 or 101
  // Cases still running when the session ended (fail fast, or a failure that
  // stopped the run); their threads run on detached.
  bool abandoned_running_cases = false;
};

// Everything after the command line is read: shows the help, reports a
// rejected command line or setting, or lists or runs `registry` as the
// settings say, and tells the exit status. Sets the process-wide backtrace
// style from `env` and installs the fatal-failure handlers. Call from one
// thread at a time.
SessionEnd run_session(const ParseResult& parsed, std::span<const CaseDescriptor> registry,
                       const Environment& env, const SessionIo& io);

}  // namespace case_runner::detail
