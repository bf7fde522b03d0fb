#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace case_runner::detail {

// The bytes a case printed while capture is on, from every thread of the case,
// in the order the writes happened. Thread-safe.
class CaptureBuffer {
 public:
  void append(std::string_view bytes);
  // Moves the bytes out, leaving the buffer empty.
  std::string take();
  // The bytes so far, without locking: only for the fatal path, where the
  // process is about to abort and taking a lock could deadlock.
  std::string_view unsynchronized_view() const noexcept { return bytes_; }

 private:
  std::mutex mutex_;
  std::string bytes_;
};

// What a case shares with the threads it starts: its capture buffer (null when
// capture is off) and whether one of those threads ended by a failure.
struct CaseContext {
  std::shared_ptr<CaptureBuffer> capture;
  std::atomic<bool> helper_thread_failed{false};
};

// The case context of the calling thread, or null outside a case.
const std::shared_ptr<CaseContext>& current_case_context() noexcept;
// The capture buffer of the calling thread, or null when output is not
// captured. A raw pointer the fatal path may read from a signal handler.
CaptureBuffer* current_capture_buffer() noexcept;

// Makes `context` the calling thread's case context for the scope's lifetime,
// restoring the previous one afterwards. Scopes nest on one thread.
class CaseContextScope {
 public:
  explicit CaseContextScope(std::shared_ptr<CaseContext> context);
  ~CaseContextScope();
  CaseContextScope(const CaseContextScope&) = delete;
  CaseContextScope& operator=(const CaseContextScope&) = delete;

 private:
  std::shared_ptr<CaseContext> context_;
  const std::shared_ptr<CaseContext>* previous_;
};

// Stops capturing on the calling thread for the rest of its life (the fatal
// path: what follows must reach the real streams). Async-signal-safe.
void stop_capturing_on_this_thread() noexcept;

}  // namespace case_runner::detail
