#include "execution/fatal_failure.hpp"

#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "case_runner/assert.hpp"
#include "execution/capture.hpp"
#include "execution/failure_report.hpp"
#include "execution/mapping_pool.hpp"
#include "execution/thread_identity.hpp"
#include "process/process_streams.hpp"

namespace case_runner::detail {
namespace {

constexpr std::size_t kMinAltStackSize = std::size_t{64} * 1024;
// A frame larger than the guard area jumps past it: faults this far below
// the stack still count as running off its end.
constexpr std::uintptr_t kBelowGuardSlack = std::uintptr_t{1024} * 1024;

// Bounds of the calling thread's stack guard area: [low, high); high is the
// lowest address of the usable stack.
thread_local std::uintptr_t t_guard_low = 0;
thread_local std::uintptr_t t_guard_high = 0;

bool is_past_stack_end(std::uintptr_t address) noexcept {
  if (t_guard_high == 0) return false;
  const std::uintptr_t lowest = t_guard_low > kBelowGuardSlack ? t_guard_low - kBelowGuardSlack : 0;
  return address >= lowest && address < t_guard_high;
}

// The stack pointer of the interrupted code, or 0 where unknown.
std::uintptr_t interrupted_stack_pointer(const void* context) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

struct sigaction g_previous_segv_action {};

// Decimal text of `value` without allocating (signal handlers).
std::string_view decimal(long long value, std::array<char, 24>& digits) noexcept {
  const bool negative = value < 0;
  unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::size_t pos = digits.size();
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--pos] = '-';
  return {digits.data() + pos, digits.size() - pos};
}

// Stops capturing, takes standard error for good and writes what the thread
// captured so far to standard output. A thread that finds another one ending
// the process already waits for that. Async-signal-safe.
void begin_fatal_report() noexcept {
  CaptureBuffer* captured = current_capture_buffer();
  stop_capturing_on_this_thread();
  if (!hold_stderr_for_fatal_report()) {
    for (;;) pause();
  }
  if (captured != nullptr) write_stdout(captured->unsynchronized_view());
}

// Writes "thread '<name>' (<tid>) <what>" and the closing line to the held
// standard error, and aborts. Async-signal-safe.
[[noreturn]] void end_with_message(std::string_view what) noexcept {
  std::array<char, 24> digits{};
  write_stderr_held("\nthread '");
  write_stderr_held(current_thread_display_name());
  write_stderr_held("' (");
  write_stderr_held(decimal(current_os_thread_id(), digits));
  write_stderr_held(") ");
  write_stderr_held(what);
  write_stderr_held("\nfatal error: the process cannot go on and is aborted\n");
  std::abort();
}

[[noreturn]] void abort_with_report(std::string_view what) noexcept {
  begin_fatal_report();
  end_with_message(what);
}

void on_segmentation_fault(int signal, siginfo_t* info, void* context) {
  (void)signal;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): addresses compare as numbers
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (is_past_stack_end(address) || is_past_stack_end(interrupted_stack_pointer(context))) {
    abort_with_report("overflowed its stack");
  }
  // Not an overflow we know of: give the fault to whoever handled it before;
  // returning repeats the faulting instruction.
  sigaction(SIGSEGV, &g_previous_segv_action, nullptr);
}

std::string describe_current_exception() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return "called std::terminate";
  try {
    std::rethrow_exception(current);
  } catch (const CaseFailure& failure) {
    return "failed where the failure cannot be handled: " + failure.message;
  } catch (const std::exception& e) {
    return std::string("ended by an exception that nothing caught: ") + e.what();
  } catch (...) {
    return "ended by an exception of unknown type that nothing caught";
  }
}

[[noreturn]] void on_terminate() noexcept {
  // Built before standard error is held: allocation is fine here.
  const std::string description = describe_current_exception();
  abort_with_report(description);
}

std::size_t alt_stack_size() {
  static const std::size_t size = [] {
    const long system = sysconf(_SC_SIGSTKSZ);
    return std::max<std::size_t>(kMinAltStackSize, system > 0 ? static_cast<std::size_t>(system) : 0);
  }();
  return size;
}

// Alternate signal stacks are mapped once and passed from one guarded thread
// to the next: a case costs no mapping and unmapping (and no cross-processor
// TLB flush for the unmapping) of its own. Stacks of threads that are still
// running at exit stay theirs, so the pool is never destroyed.
// The guard area of a stack whose lowest usable address is `stack_low`: at
// least a page, as large as a guard area the system may report as empty.
void set_guard_area(const void* stack_low, std::size_t guard_size) noexcept {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): addresses compare as numbers
  const auto low = reinterpret_cast<std::uintptr_t>(stack_low);
  t_guard_high = low;
  t_guard_low = low - std::max(guard_size, page);
}

// set_guard_area() for the calling thread's stack, as the system reports it.
void set_guard_area_from_system() noexcept {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* stack_low = nullptr;
    std::size_t stack_size = 0;
    std::size_t guard_size = 0;
    pthread_attr_getstack(&attr, &stack_low, &stack_size);
    pthread_attr_getguardsize(&attr, &guard_size);
    pthread_attr_destroy(&attr);
    set_guard_area(stack_low, guard_size);
  }
}

MappingPool& alt_stack_pool() {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, see above
  static MappingPool& pool = *new MappingPool(alt_stack_size(), 0);
  return pool;
}

// Whether a thread's alternate stack is switched back before the thread
// ends, as on a thread that goes on. Needed under AddressSanitizer, whose
// thread teardown unmaps whatever alternate stack the thread still has; done
// under any sanitizer, as sanitizers keep alternate stacks of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSwitchBackAtThreadEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSwitchBackAtThreadEnd = true;
#else
constexpr bool kSwitchBackAtThreadEnd = false;
#endif
#else
constexpr bool kSwitchBackAtThreadEnd = false;
#endif

void install_once() {
  struct sigaction action {};
  action.sa_sigaction = on_segmentation_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous_segv_action);
  std::set_terminate(on_terminate);
  // Made here, so that the first thread to take an alternate stack does not
  // allocate the pool.
  (void)alt_stack_pool();
}

}  // namespace

void abort_for_failure_during_failure(std::string_view message, const FailureSite& where) noexcept {
  begin_fatal_report();
  try {
    write_failure_report(message, where, [](std::string_view bytes) { write_stderr_held(bytes); });
  } catch (...) {  // NOLINT(bugprone-empty-catch): the closing message follows anyway
    // Out of memory while formatting: the closing message still follows.
  }
  end_with_message("failed while another failure was being handled");
}

void install_fatal_failure_handlers() {
  static std::once_flag once;
  std::call_once(once, install_once);
}

PooledMapping take_alt_stack() noexcept {
  MappingPool& pool = alt_stack_pool();
  return {pool, pool.take()};
}

FatalFailureGuard::FatalFailureGuard()
    : alt_stack_size_(alt_stack_pool().usable_size()),
      previous_guard_low_(t_guard_low),
      previous_guard_high_(t_guard_high) {
  use_alt_stack(alt_stack_pool().take());
  set_guard_area_from_system();
}

FatalFailureGuard::FatalFailureGuard(const void* stack_low, std::size_t guard_size)
    : alt_stack_size_(alt_stack_pool().usable_size()),
      previous_guard_low_(t_guard_low),
      previous_guard_high_(t_guard_high) {
  use_alt_stack(alt_stack_pool().take());
  set_guard_area(stack_low, guard_size);
}

FatalFailureGuard::FatalFailureGuard(const void* stack_low, std::size_t guard_size, void* alt_stack)
    : alt_stack_size_(alt_stack_pool().usable_size()),
      alt_stack_lent_(true),
      previous_guard_low_(t_guard_low),
      previous_guard_high_(t_guard_high) {
  use_alt_stack(alt_stack);
  if (stack_low != nullptr) {
    set_guard_area(stack_low, guard_size);
  } else {
    set_guard_area_from_system();
  }
}

void FatalFailureGuard::use_alt_stack(void* memory) {
  if (memory == nullptr) return;
  stack_t wanted{};
  wanted.ss_sp = memory;
  wanted.ss_size = alt_stack_size_;
  stack_t previous{};
  if (sigaltstack(&wanted, &previous) == 0) {
    alt_stack_ = memory;
    restore_previous_ = (previous.ss_flags & SS_DISABLE) == 0;
    previous_sp_ = previous.ss_sp;
    previous_size_ = previous.ss_size;
    previous_flags_ = previous.ss_flags;
  } else if (!alt_stack_lent_) {
    alt_stack_pool().give_back(memory);
  }
}

FatalFailureGuard::~FatalFailureGuard() {
  t_guard_low = previous_guard_low_;
  t_guard_high = previous_guard_high_;
  if (alt_stack_ == nullptr) return;
  // A lent stack is given back only once the thread has ended, so it can stay
  // switched on to the end.
  if (alt_stack_lent_ && !kSwitchBackAtThreadEnd) return;
  stack_t restore{};
  if (restore_previous_) {
    restore.ss_sp = previous_sp_;
    restore.ss_size = previous_size_;
    restore.ss_flags = previous_flags_ & ~SS_ONSTACK;
  } else {
    restore.ss_flags = SS_DISABLE;
  }
  sigaltstack(&restore, nullptr);
  if (!alt_stack_lent_) alt_stack_pool().give_back(alt_stack_);
}

}  // namespace case_runner::detail
