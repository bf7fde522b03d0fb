#include "process/process_streams.hpp"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace case_runner::detail {
namespace {

// Owner of standard error: 0 when free, else the OS id of the writing thread.
// A spin lock rather than a mutex because the fatal path runs in a signal
// handler, possibly on a thread that was interrupted while holding it.
std::atomic<pid_t> stderr_owner{0};
// Set for good by the thread that reports a fatal failure.
std::atomic<bool> stderr_held{false};

// Writes without allocating or touching errno-based text: usable from a
// signal handler.
void write_all_raw(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool acquire_stderr(pid_t self) noexcept {
  for (;;) {
    pid_t expected = 0;
    if (stderr_owner.compare_exchange_weak(expected, self, std::memory_order_acquire)) return true;
    if (expected == self) return true;
    if (stderr_held.load(std::memory_order_acquire)) return false;
    sched_yield();
  }
}

}  // namespace

std::expected<void, wrenfallow::io::IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(wrenfallow::io::IoError::from_errno(errno));
    }
    if (n == 0) return std::unexpected(wrenfallow::io::IoError::from_errno(EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void write_stdout(std::string_view bytes) noexcept { write_all_raw(STDOUT_FILENO, bytes); }

void write_stderr(std::string_view bytes) {
  const pid_t self = gettid();
  if (!acquire_stderr(self)) return;
  write_all_raw(STDERR_FILENO, bytes);
  // A thread that took standard error for a fatal report keeps it.
  if (!stderr_held.load(std::memory_order_acquire)) {
    stderr_owner.store(0, std::memory_order_release);
  }
}

bool hold_stderr_for_fatal_report() noexcept {
  const pid_t self = gettid();
  if (stderr_held.load(std::memory_order_acquire) &&
      stderr_owner.load(std::memory_order_acquire) != self) {
    return false;
  }
  if (!acquire_stderr(self)) return false;
  stderr_held.store(true, std::memory_order_release);
  return true;
}

void write_stderr_held(std::string_view bytes) noexcept { write_all_raw(STDERR_FILENO, bytes); }

}  // namespace case_runner::detail
