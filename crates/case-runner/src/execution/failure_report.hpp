#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "execution/backtrace.hpp"

namespace case_runner::detail {

// Where a failure was raised: the source path as recorded at build time, line
// and column.
struct FailureSite {
  std::string_view file;
  std::uint_least32_t line = 0;
  std::uint_least32_t column = 0;

  static FailureSite from(const std::source_location& where) noexcept {
    return {where.file_name(), where.line(), where.column()};
  }
};

// The backtrace style the backtrace variable's value asks for: absent or "0"
// off, "full" full, anything else short.
BacktraceStyle backtrace_style_from(const std::optional<std::string>& value) noexcept;

// The process-wide backtrace style used by every failure report; set when a
// run starts, off until then. Thread-safe.
void set_backtrace_style(BacktraceStyle style) noexcept;
BacktraceStyle backtrace_style() noexcept;

// Claims the backtrace note, which only the first failure report of the
// process carries. Returns true to exactly one caller per process, however
// many threads fail at once.
bool claim_backtrace_note() noexcept;

// The frame of a failure report:
// "\nthread '<thread>' (<tid>) panicked at <file>:<line>:<col>:\n<message>\n",
// followed by the backtrace note line when `with_note`.
std::string failure_report_text(std::string_view thread, long long os_thread_id,
                                std::string_view message, const FailureSite& where,
                                bool with_note);

// Writes the failure report of the calling thread through `write`: the frame
// as one piece (formatted in a fixed 512-byte buffer when it fits, so no
// allocation can cut between its parts), then the backtrace the process-wide
// style asks for, as a second piece.
void write_failure_report(std::string_view message, const FailureSite& where,
                          const std::function<void(std::string_view)>& write);

// Writes the calling thread's failure report to its standard error: into the
// case's capture buffer while capture is on, else to the process's stream.
void report_failure_of_current_thread(std::string_view message, const FailureSite& where);

}  // namespace case_runner::detail
