#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "case_runner/environment.hpp"
#include "case_runner/events.hpp"
#include "case_runner/settings.hpp"
#include "wrenfallow/io/io_error.hpp"

namespace case_runner {

using WriteResult = std::expected<void, wrenfallow::io::IoError>;

// Where reports go: standard output in a real run, a string in tests. Every
// write is flushed at once. Used from the main thread only.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // Writes all of `bytes`, or fails with the error that stopped the write.
  virtual WriteResult write(std::string_view bytes) = 0;
  // Whether this output is a terminal (decides automatic colour).
  virtual bool is_terminal() const = 0;
};

// The process's standard output (file descriptor 1), unbuffered: each write
// goes out whole, retrying after partial writes and interruptions. Also makes
// the process ignore SIGPIPE, so that a closed pipe fails the write with
// "Broken pipe" instead of killing the process unreported.
std::unique_ptr<ReportOutput> make_stdout_output();

// The report of a listing or a run: the chosen format on the output, plus the
// log file when one is set. The scheduler calls these from the main thread,
// one event at a time, in the order the events happen. Any failed write is
// returned; the caller ends the run with "error: io error when listing tests".
class RunReport {
 public:
  virtual ~RunReport() = default;

  virtual WriteResult listing_start() = 0;
  virtual WriteResult listed_case(const CaseDescriptor& c) = 0;
  virtual WriteResult listing_end(const ListingCounts& counts) = 0;

  virtual WriteResult run_start(std::size_t selected,
                                std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual WriteResult case_start(const CaseDescriptor& c) = 0;
  virtual WriteResult long_running(const CaseDescriptor& c) = 0;
  // `state` already includes this result in its tallies and lists.
  virtual WriteResult case_result(const CompletedCase& result, const RunState& state) = 0;
  virtual WriteResult run_end(const RunState& state) = 0;
};

// Builds the report for `settings` (format, colour, show-output, time options,
// log file) writing to `output`, which must outlive it. `multi_threaded` is
// whether the run uses more than one thread. Colour needs the colour setting
// to ask for it and a description of the terminal that TERM in `env` names;
// looking that up uses the terminal library's global state, so call this on
// the main thread. Creating the log file (empty, replacing any existing file)
// can fail with the system's error.
std::expected<std::unique_ptr<RunReport>, wrenfallow::io::IoError> make_run_report(
    const RunSettings& settings, ReportOutput& output, const Environment& env,
    bool multi_threaded);

}  // namespace case_runner
