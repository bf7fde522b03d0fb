/*
 * Formats and writes the report of a failing thread: a frame with the thread's name, OS thread id,
 * source site and message, then the backtrace when a style is set. The style and the claimed note
 * are process-wide atomics shared by every thread. write_failure_report formats into a stack
 * buffer first and only allocates a string when the frame does not fit.
 */
#include "execution/failure_report.hpp"

#include "case_runner/text_format.hpp"

#include <array>
#include <atomic>

#include "case_runner/environment.hpp"
#include "case_runner/output.hpp"
#include "execution/thread_identity.hpp"

namespace case_runner::detail {
namespace {

constexpr std::size_t kReportBufferSize = 512;

std::atomic<BacktraceStyle> g_backtrace_style{BacktraceStyle::Off};
// Set by the first claim and never cleared, so the backtrace note appears at most once per
// process.
std::atomic<bool> g_note_claimed{false};

constexpr char kFrame[] = "\nthread '{}' ({}) panicked at {}:{}:{}:\n{}\n{}";

// Built once on first use; without the note the view is empty, so the last placeholder of kFrame
// adds nothing.
std::string_view note_line(bool with_note) {
  static const std::string line = detail::format(
      "note: run with `{}=1` environment variable to display a backtrace\n", kBacktraceVar);
  return with_note ? std::string_view(line) : std::string_view();
}

}  // namespace

BacktraceStyle backtrace_style_from(const std::optional<std::string>& value) noexcept {
  if (!value || *value == "0") return BacktraceStyle::Off;
  if (*value == "full") return BacktraceStyle::Full;
  // Any other value, such as "1", asks for the short style.
  return BacktraceStyle::Short;
}

void set_backtrace_style(BacktraceStyle style) noexcept {
  g_backtrace_style.store(style, std::memory_order_relaxed);
}

BacktraceStyle backtrace_style() noexcept {
  return g_backtrace_style.load(std::memory_order_relaxed);
}

bool claim_backtrace_note() noexcept {
  // exchange returns the previous value, so only the one caller that finds false gets true.
  return !g_note_claimed.exchange(true, std::memory_order_acq_rel);
}

std::string failure_report_text(std::string_view thread, long long os_thread_id,
                                std::string_view message, const FailureSite& where,
                                bool with_note) {
  return detail::format(kFrame, thread, os_thread_id, where.file, where.line,
                     where.column, message, note_line(with_note));
}

void write_failure_report(std::string_view message, const FailureSite& where,
                          const std::function<void(std::string_view)>& write) {
  const std::string_view thread = current_thread_display_name();
  const long long tid = current_os_thread_id();
  const BacktraceStyle style = backtrace_style();
  // Short-circuit: the note is claimed only when no backtrace follows, so a report with a
  // backtrace does not use it up.
  const bool with_note = style == BacktraceStyle::Off && claim_backtrace_note();

  std::array<char, kReportBufferSize> buffer{};
  const std::size_t size = detail::format_to_n(buffer.data(), buffer.size(), kFrame, thread, tid,
                                               where.file, where.line, where.column, message,
                                               note_line(with_note));
  // A size past 512 means the buffer cut the frame, so it is formatted again in full.
  if (size <= buffer.size()) {
    write(std::string_view(buffer.data(), size));
  } else {
    write(failure_report_text(thread, tid, message, where, with_note));
  }
  // The backtrace is written separately, after the frame.
  if (style != BacktraceStyle::Off) write(render_backtrace(style));
}

void report_failure_of_current_thread(std::string_view message, const FailureSite& where) {
  write_failure_report(message, where, [](std::string_view bytes) { print_stderr(bytes); });
}

}  // namespace case_runner::detail
