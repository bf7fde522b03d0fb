#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace archive_tool {

// True when a progress line should be drawn: standard error is a terminal
// and the user did not ask for quiet.
bool progress_wanted(bool quiet) noexcept;

// A one-line progress report on standard error: entries and stored bytes done
// of the total, the rate and the time left. Drawn at once, then redrawn at
// most ten times a second as work advances, and erased by finish() (or on
// destruction), so nothing of it stays on the screen. Does nothing when
// constructed disabled. Not thread-safe.
class ProgressLine {
 public:
  ProgressLine(bool enabled, std::string label, std::uint64_t total_entries, std::uint64_t total_bytes);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  // How much is done so far: entries, and their stored bytes.
  void update(std::uint64_t entries_done, std::uint64_t bytes_done);
  // Erases the line; later calls to advance draw nothing.
  void finish();

 private:
  void draw(std::chrono::steady_clock::time_point now);

  bool enabled_;
  bool drawn_ = false;
  std::string label_;
  std::uint64_t total_entries_;
  std::uint64_t total_bytes_;
  std::uint64_t entries_done_ = 0;
  std::uint64_t bytes_done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

// The text of a progress line (without the carriage return and erase
// sequences around it): "LABEL: 12/300 entries, 1.5/40.0 MiB, 3.0 MiB/s, 0:13 left".
// The rate and time left read "--" before anything is known.
std::string progress_text(const std::string& label, std::uint64_t entries_done, std::uint64_t total_entries,
                          std::uint64_t bytes_done, std::uint64_t total_bytes, double seconds);

}  // namespace archive_tool
