#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "execution/failure_report.hpp"
#include "execution/mapping_pool.hpp"

namespace case_runner::detail {

// Installs, once per process, the handlers for failures that cannot end just
// one case: a thread running past the end of its stack, and std::terminate (a
// check failing while another failure unwinds, an exception escaping a
// noexcept function or a thread). Either way the failing thread's captured
// output goes to standard output, capture stops, a message naming the thread
// goes to standard error, which is then held so nothing else follows, and the
// process aborts. Other segmentation faults go to the handler that was there
// before. Thread-safe.
void install_fatal_failure_handlers();

// Ends the process because the calling thread failed (with `message`, at
// `where`) while another failure, an exception, was unwinding its stack: the
// captured output goes to standard output, capture stops, the failure report
// and a message naming the thread go to standard error, then abort.
[[noreturn]] void abort_for_failure_during_failure(std::string_view message,
                                                  const FailureSite& where) noexcept;

// An alternate signal stack for a thread about to start, that no other
// guarded thread has; empty when the system has no memory left. Thread-safe.
PooledMapping take_alt_stack() noexcept;

// For the calling thread, while alive: an alternate signal stack, so the
// overflow handler has room to run, and the bounds of the stack's guard area,
// so a fault there is told apart from other faults.
class FatalFailureGuard {
 public:
  // Asks the system where the calling thread's stack and guard area are.
  FatalFailureGuard();
  // For a thread whose stack starts (at its low end) at `stack_low` above a
  // guard area of `guard_size` bytes: nothing to ask the system.
  FatalFailureGuard(const void* stack_low, std::size_t guard_size);
  // For a thread that ends soon after the guard, with an alternate stack
  // (from take_alt_stack()) that the thread joining it gives back after the
  // join: the stack stays the thread's own to its end, which saves switching
  // it off (a system call per case) except under a sanitizer. A null
  // `stack_low` asks the system where the stack is.
  FatalFailureGuard(const void* stack_low, std::size_t guard_size, void* alt_stack);
  ~FatalFailureGuard();
  FatalFailureGuard(const FatalFailureGuard&) = delete;
  FatalFailureGuard& operator=(const FatalFailureGuard&) = delete;

 private:
  void use_alt_stack(void* memory);

  void* alt_stack_ = nullptr;
  std::size_t alt_stack_size_ = 0;
  bool alt_stack_lent_ = false;  // given back by whoever lent it
  bool restore_previous_ = false;
  void* previous_sp_ = nullptr;
  std::size_t previous_size_ = 0;
  int previous_flags_ = 0;
  std::uintptr_t previous_guard_low_ = 0;
  std::uintptr_t previous_guard_high_ = 0;
};

}  // namespace case_runner::detail
