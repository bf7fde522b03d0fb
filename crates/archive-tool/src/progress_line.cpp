/*
 * Draws and erases a single status line on standard error. The constructor draws it once, and
 * update stores the counts but redraws only after 100 ms have passed since the last draw. Each
 * draw formats the text with progress_text, cuts it to fit the terminal and rewrites it in place
 * with a carriage return and an erase sequence. finish, which the destructor also runs, blanks the
 * line only if something was drawn, then disables the object, so later updates only store counts.
 */
#include "progress_line.hpp"

#include <fmt/format.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace archive_tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMiB = 1024.0 * 1024.0;
// Erases from the cursor to the end of the line.
constexpr std::string_view kEraseLine = "\x1b[K";

std::string clock_text(std::uint64_t seconds) {
  // Example: 3725 seconds gives "1:02:05" and 125 seconds gives "2:05"; minutes gain no leading
  // zero.
  if (seconds >= 3600) return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// The terminal's width, so the line never wraps (a wrapped line cannot be
// redrawn in place); 80 when it cannot be told.
std::size_t terminal_width() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

void write_to_terminal(const std::string& text) {
  (void)std::fwrite(text.data(), 1, text.size(), stderr);  // nothing to do about a failing terminal
  (void)std::fflush(stderr);
}

}  // namespace

bool progress_wanted(bool quiet) noexcept { return !quiet && ::isatty(STDERR_FILENO) != 0; }

std::string progress_text(const std::string& label, std::uint64_t entries_done, std::uint64_t total_entries,
                          std::uint64_t bytes_done, std::uint64_t total_bytes, double seconds) {
  std::string rate = "--";
  std::string left = "--";
  // Until time has passed and some bytes are done, the rate would divide by zero, so both fields
  // stay "--".
  if (seconds > 0 && bytes_done > 0) {
    const double per_second = static_cast<double>(bytes_done) / seconds;
    rate = fmt::format("{:.1f}", per_second / kMiB);
    // Time left is remaining bytes over the average rate so far, truncated to whole seconds: 1.5
    // of 40.0 MiB in 0.5 s gives 3.0 MiB/s, and 38.5 MiB left gives 12.8 s, shown as "0:12".
    left = clock_text(static_cast<std::uint64_t>(static_cast<double>(total_bytes - bytes_done) / per_second));
  }
  return fmt::format("{}: {}/{} entries, {:.1f}/{:.1f} MiB, {} MiB/s, {} left", label, entries_done, total_entries,
                     static_cast<double>(bytes_done) / kMiB, static_cast<double>(total_bytes) / kMiB, rate, left);
}

ProgressLine::ProgressLine(bool enabled, std::string label, std::uint64_t total_entries, std::uint64_t total_bytes)
    : enabled_(enabled),
      label_(std::move(label)),
      total_entries_(total_entries),
      total_bytes_(total_bytes),
      start_(Clock::now()),
      last_draw_(start_) {
  if (enabled_) draw(start_);
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(std::uint64_t entries_done, std::uint64_t bytes_done) {
  entries_done_ = entries_done;
  bytes_done_ = bytes_done;
  if (!enabled_) return;
  const auto now = Clock::now();
  if (now - last_draw_ >= kRedrawInterval) draw(now);
}

void ProgressLine::finish() {
  // The carriage return and erase leave the cursor at the start of an empty line; if no draw ever
  // happened, nothing is written.
  if (enabled_ && drawn_) write_to_terminal(fmt::format("\r{}", kEraseLine));
  enabled_ = false;
}

void ProgressLine::draw(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string text = progress_text(label_, entries_done_, total_entries_, bytes_done_, total_bytes_, seconds);
  // One column is left free so the text never reaches the last one. terminal_width returns at
  // least 2, so width is at least 1.
  const std::size_t width = terminal_width() - 1;
  if (text.size() > width) text.resize(width);
  write_to_terminal(fmt::format("\r{}{}", text, kEraseLine));
  drawn_ = true;
  last_draw_ = now;
}

}  // namespace archive_tool
