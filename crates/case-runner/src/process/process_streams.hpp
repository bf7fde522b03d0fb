#pragma once

#include <expected>
#include <string_view>

#include "wrenfallow/io/io_error.hpp"

namespace case_runner::detail {

// Writes all of `bytes` to file descriptor `fd`, resuming after partial writes
// and interrupted calls. The first other failure is returned.
std::expected<void, wrenfallow::io::IoError> write_all(int fd, std::string_view bytes);

// Writes to the process's standard output, unbuffered. Failures are dropped:
// case output has nowhere else to go. Async-signal-safe.
void write_stdout(std::string_view bytes) noexcept;

// Writes to the process's standard error, unbuffered, as one piece with
// respect to the other writers of this function. Once a thread has taken
// standard error for a fatal report, writes of every other thread are dropped.
void write_stderr(std::string_view bytes);

// Takes standard error for good: after it returns, only the calling thread
// writes there (with write_stderr_held). Waits for a write in progress on
// another thread. Async-signal-safe; re-entrant on the thread that holds it.
// Returns false when another thread holds it already (it is ending the
// process, so the caller should wait for that instead of reporting).
bool hold_stderr_for_fatal_report() noexcept;

// Writes to standard error while holding it. Async-signal-safe.
void write_stderr_held(std::string_view bytes) noexcept;

}  // namespace case_runner::detail
