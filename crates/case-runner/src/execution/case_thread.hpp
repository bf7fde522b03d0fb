#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "case_runner/descriptor.hpp"
#include "case_runner/events.hpp"
#include "case_runner/settings.hpp"
#include "execution/capture.hpp"
#include "execution/channel.hpp"
#include "execution/mapping_pool.hpp"
#include "execution/processor_placement.hpp"
#include "wrenfallow/io/io_error.hpp"

namespace case_runner::detail {

// What a case thread hands back when its body has ended. `slot` is the case's
// position in the scheduled list.
struct CaseResultMessage {
  std::size_t slot = 0;
  Outcome outcome;
  std::optional<std::chrono::duration<double>> exec_time;
  std::string captured_output;
};

using ResultChannel = Channel<CaseResultMessage>;

// The signature of pthread_create, so tests can make thread creation fail.
using ThreadCreator = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

inline constexpr std::size_t kDefaultCaseStackSize = std::size_t{2} * 1024 * 1024;

// How much of a new case stack is made resident up front: the thread block
// and thread-local storage the system puts at its top, and the frames of a
// short case below them, which every case touches.
inline constexpr std::size_t kResidentStackTop = std::size_t{16} * 1024;

// How many case stacks a pool keeps for reuse once their threads have ended:
// as many as cases usually run at once, so that nothing is unmapped, while a
// run with thousands of cases at once does not keep all of their stacks.
inline constexpr std::size_t kKeptCaseStacks = 16;

// How every case of a run is started.
struct CaseRunConfig {
  bool capture = true;
  std::optional<TimeOptions> time_options;
  std::size_t stack_size = kDefaultCaseStackSize;
  ThreadCreator create_thread = &pthread_create;
};

// What a case thread works from; the starting thread owns it.
struct CaseTask;

// A started case: its thread (none when it ran on the starting thread), the
// pooled stack and alternate signal stack the thread runs with, if any, what
// the thread works from, and the context it shares with the threads it
// started. Move-only; a handle destroyed without a join detaches the thread,
// which keeps its stacks and task for good.
class StartedCase {
 public:
  StartedCase();
  StartedCase(std::optional<pthread_t> thread, PooledMapping stack, PooledMapping alt_stack,
              std::unique_ptr<CaseTask> task, std::shared_ptr<CaseContext> context);
  StartedCase(const StartedCase&) = delete;
  StartedCase& operator=(const StartedCase&) = delete;
  StartedCase(StartedCase&& other) noexcept;
  StartedCase& operator=(StartedCase&& other) noexcept;
  ~StartedCase();

  bool has_thread() const noexcept { return thread_.has_value(); }
  // Waits for the case's thread to end and gives its stacks back.
  // Returns whether a thread started by the case ended by a failure.
  bool join();
  // Lets the thread run on unobserved (a run that stops early).
  void detach() noexcept;

 private:
  std::optional<pthread_t> thread_;
  PooledMapping stack_;
  PooledMapping alt_stack_;
  // Freed here rather than on the case thread: a thread that frees memory
  // makes the allocator set up a cache (and often an arena) for it.
  std::unique_ptr<CaseTask> task_;
  std::shared_ptr<CaseContext> context_;
};

// The bytes of stack a case thread gets for the configured size: at least the
// system's minimum.
std::size_t case_stack_size(const CaseRunConfig& config) noexcept;

// The size of the inaccessible area the system puts below a thread stack by
// default.
std::size_t default_stack_guard_size() noexcept;

// The pool the stacks of case threads come from for `config`'s stack size:
// one per size for the whole process, never destroyed. A run therefore
// leaves its stacks for the next run (or for the process's end) instead of
// unmapping them, which on virtual machines costs tens of microseconds each.
MappingPool& case_stack_pool(const CaseRunConfig& config);

// Runs `descriptor` on a new thread named after it, with the configured stack
// size; its result arrives on `results` under `slot`. The thread runs on a
// stack from `stacks` (whose mappings must be case_stack_size() bytes above a
// guard area), or on one the system makes when the pool has none to give.
// With `pin` (held by the calling thread), the thread starts on the calling
// thread's processor and widens its set back (see ProcessorPin). When the
// system refuses the thread for lack of resources, the case runs on the
// calling thread, with the pin lifted, before this returns. Any other refusal
// is returned as the system's error.
std::expected<StartedCase, wrenfallow::io::IoError> start_case(
    const CaseDescriptor& descriptor, std::size_t slot, const CaseRunConfig& config,
    std::shared_ptr<ResultChannel> results, MappingPool& stacks,
    ProcessorPin* pin = nullptr);

// The stack size the minimum-stack variable asks for: decimal bytes; absent
// or unreadable gives the 2 MiB default. Sizes below the system's minimum are
// raised to it.
std::size_t case_stack_size_from(const std::optional<std::string>& value) noexcept;

}  // namespace case_runner::detail
