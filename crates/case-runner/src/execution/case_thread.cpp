#include "execution/case_thread.hpp"


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "command_line/decimal_number.hpp"
#include "execution/fatal_failure.hpp"
#include "execution/guarded_call.hpp"
#include "execution/outcome.hpp"
#include "execution/thread_identity.hpp"

namespace case_runner::detail {

// Everything a case thread needs; freed once the thread is joined (or, for
// an abandoned case, by whichever of the two lets go last).
struct CaseTask {
  CaseDescriptor descriptor;
  std::size_t slot = 0;
  std::optional<TimeOptions> time_options;
  std::shared_ptr<ResultChannel> results;
  std::shared_ptr<CaseContext> context;
  // The pooled stack the case's thread runs on (its lowest usable address
  // and guard size); null when the system made the stack or the case runs
  // on the calling thread.
  const void* stack_low = nullptr;
  std::size_t guard_size = 0;
  // The alternate signal stack lent to the case's thread until it is joined;
  // null when the case runs on the calling thread, whose guard takes one of
  // its own.
  void* alt_stack = nullptr;
  // The processor set the thread widens its own to as it starts, when it was
  // created under a narrowed one (a copy: an abandoned thread may start after
  // the pin is gone).
  std::optional<cpu_set_t> widen_to = std::nullopt;
  // Set by the first of the thread (when done with the task) and the
  // starting thread (when it abandons the case); the second frees the task.
  std::atomic<bool> let_go{false};
};

namespace {

using Clock = std::chrono::steady_clock;

FailureSite definition_site(const CaseDescriptor& d) {
  return {d.source_file.empty() ? std::string_view("<unknown>") : d.source_file,
          static_cast<std::uint_least32_t>(d.start_line),
          static_cast<std::uint_least32_t>(d.start_col)};
}

// The fatal-failure guard of the thread that runs `task`.
FatalFailureGuard guard_for(const CaseTask& task) {
  if (task.alt_stack != nullptr) return FatalFailureGuard(task.stack_low, task.guard_size, task.alt_stack);
  if (task.stack_low != nullptr) return FatalFailureGuard(task.stack_low, task.guard_size);
  return FatalFailureGuard();
}

// Runs the body with the case's name, capture and fatal-failure guard in
// place, then hands the result to the scheduler.
void run_case_task(CaseTask& task) {
  CaseNameScope name(task.descriptor.name);
  const FatalFailureGuard guard = guard_for(task);
  GuardedResult body;
  std::optional<std::chrono::duration<double>> exec_time;
  {
    CaseContextScope scope(task.context);
    const Clock::time_point start = Clock::now();
    body = call_guarded(task.descriptor.body, definition_site(task.descriptor));
    if (task.time_options) exec_time = Clock::now() - start;
  }
  std::string captured = task.context->capture ? task.context->capture->take() : std::string();
  task.results->send({task.slot,
                      decide_outcome(task.descriptor, body, exec_time, task.time_options),
                      exec_time, std::move(captured)});
}

void* case_thread_entry(void* arg) {
  auto* task = static_cast<CaseTask*>(arg);
  if (task->widen_to) widen_processor_set(*task->widen_to);
  set_os_thread_name(task->descriptor.name);
  run_case_task(*task);
  // Normally the starting thread frees the task after the join; an abandoned
  // case's thread is its last user.
  if (task->let_go.exchange(true, std::memory_order_acq_rel)) std::unique_ptr<CaseTask>{task}.reset();
  return nullptr;
}

// Creates the thread on `stack`, or on a stack of the pool's size that the
// system makes when `stack` holds none; the error number on failure.
int create_case_thread(const CaseRunConfig& config, const MappingPool& stacks, const PooledMapping& stack,
                       CaseTask* task, pthread_t* thread) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return err;
  int err = stack.usable() != nullptr ? pthread_attr_setstack(&attr, stack.usable(), stacks.usable_size())
                                      : pthread_attr_setstacksize(&attr, stacks.usable_size());
  if (err == 0) err = config.create_thread(thread, &attr, &case_thread_entry, task);
  pthread_attr_destroy(&attr);
  return err;
}

}  // namespace

StartedCase::StartedCase() = default;

StartedCase::StartedCase(std::optional<pthread_t> thread, PooledMapping stack, PooledMapping alt_stack,
                         std::unique_ptr<CaseTask> task, std::shared_ptr<CaseContext> context)
    : thread_(thread),
      stack_(std::move(stack)),
      alt_stack_(std::move(alt_stack)),
      task_(std::move(task)),
      context_(std::move(context)) {}

StartedCase::StartedCase(StartedCase&& other) noexcept
    : thread_(std::exchange(other.thread_, std::nullopt)),
      stack_(std::move(other.stack_)),
      alt_stack_(std::move(other.alt_stack_)),
      task_(std::move(other.task_)),
      context_(std::move(other.context_)) {}

StartedCase& StartedCase::operator=(StartedCase&& other) noexcept {
  if (this != &other) {
    detach();
    thread_ = std::exchange(other.thread_, std::nullopt);
    stack_ = std::move(other.stack_);
    alt_stack_ = std::move(other.alt_stack_);
    task_ = std::move(other.task_);
    context_ = std::move(other.context_);
  }
  return *this;
}

StartedCase::~StartedCase() { detach(); }

bool StartedCase::join() {
  if (thread_) {
    pthread_join(*thread_, nullptr);
    thread_.reset();
    // The thread has ended: nothing runs on its stacks any more.
    stack_.give_back();
    alt_stack_.give_back();
  }
  return context_ && context_->helper_thread_failed.load(std::memory_order_acquire);
}

void StartedCase::detach() noexcept {
  if (thread_) {
    pthread_detach(*thread_);
    thread_.reset();
    stack_.abandon();
    alt_stack_.abandon();
    // The thread may still be using the task: it frees it if so.
    if (task_ && !task_->let_go.exchange(true, std::memory_order_acq_rel)) (void)task_.release();
    task_.reset();
  }
}

std::expected<StartedCase, wrenfallow::io::IoError> start_case(
    const CaseDescriptor& descriptor, std::size_t slot, const CaseRunConfig& config,
    std::shared_ptr<ResultChannel> results, MappingPool& stacks, ProcessorPin* pin) {
  auto context = std::make_shared<CaseContext>();
  if (config.capture) context->capture = std::make_shared<CaptureBuffer>();
  auto task = std::make_unique<CaseTask>();
  task->descriptor = descriptor;
  task->slot = slot;
  task->time_options = config.time_options;
  task->results = std::move(results);
  task->context = context;

  PooledMapping stack(stacks, stacks.take());
  task->stack_low = stack.usable();
  task->guard_size = stacks.guard_size();
  PooledMapping alt_stack = take_alt_stack();
  task->alt_stack = alt_stack.usable();
  if (const cpu_set_t* widen_to = pin != nullptr ? pin->widen_to() : nullptr) task->widen_to = *widen_to;
  pthread_t thread{};
  int err = create_case_thread(config, stacks, stack, task.get(), &thread);
  if (err == EINVAL && stack.usable() != nullptr) {
    // The stack is too small for what the system (or a tool such as a
    // sanitizer) keeps on it; a stack of the system's making is enlarged
    // for that.
    stack.give_back();
    task->stack_low = nullptr;
    err = create_case_thread(config, stacks, stack, task.get(), &thread);
  }
  if (err == 0) {
    return StartedCase(thread, std::move(stack), std::move(alt_stack), std::move(task), std::move(context));
  }
  task->stack_low = nullptr;
  task->alt_stack = nullptr;
  alt_stack.give_back();
  if (err == EAGAIN) {
    // Out of threads or memory for a stack: the case still runs, here, and
    // sees the process's processor set as a case thread would.
    const std::optional<ProcessorPin::Lifted> lifted =
        pin != nullptr ? std::optional<ProcessorPin::Lifted>(std::in_place, *pin) : std::nullopt;
    run_case_task(*task);
    return StartedCase(std::nullopt, PooledMapping(), PooledMapping(), nullptr, std::move(context));
  }
  return std::unexpected(wrenfallow::io::IoError::from_errno(err));
}

std::size_t case_stack_size(const CaseRunConfig& config) noexcept {
  return std::max<std::size_t>(config.stack_size, PTHREAD_STACK_MIN);
}

std::size_t default_stack_guard_size() noexcept {
  pthread_attr_t attr;
  std::size_t guard = 0;
  if (pthread_attr_init(&attr) == 0) {
    (void)pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
  }
  return guard;
}

MappingPool& case_stack_pool(const CaseRunConfig& config) {
  struct SizedPool {
    std::size_t stack_size;
    MappingPool* pool;
  };
  static std::mutex mutex;
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed, like the pools in it
  static std::vector<SizedPool>& pools = *new std::vector<SizedPool>();
  const std::size_t size = case_stack_size(config);
  const std::lock_guard lock(mutex);
  for (const SizedPool& p : pools) {
    if (p.stack_size == size) return *p.pool;
  }
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never destroyed: a stack may outlive any run
  auto* pool = new MappingPool(size, default_stack_guard_size(),
                               {.resident_top = kResidentStackTop, .max_spares = kKeptCaseStacks});
  pools.push_back({size, pool});
  return *pool;
}

std::size_t case_stack_size_from(const std::optional<std::string>& value) noexcept {
  if (!value) return kDefaultCaseStackSize;
  const auto size = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
  return size ? static_cast<std::size_t>(*size) : kDefaultCaseStackSize;
}

}  // namespace case_runner::detail
