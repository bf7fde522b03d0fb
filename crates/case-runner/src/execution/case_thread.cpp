#include "execution/case_thread.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "command_line/decimal_number.hpp"
#include "execution/fatal_failure.hpp"
#include "execution/guarded_call.hpp"
#include "execution/outcome.hpp"
#include "execution/thread_identity.hpp"

namespace case_runner::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Everything a case thread needs, owned by the thread once it starts.
struct CaseTask {
  CaseDescriptor descriptor;
  std::size_t slot;
  std::optional<TimeOptions> time_options;
  std::shared_ptr<ResultChannel> results;
  std::shared_ptr<CaseContext> context;
};

FailureSite definition_site(const CaseDescriptor& d) {
  return {d.source_file.empty() ? std::string_view("<unknown>") : d.source_file,
          static_cast<std::uint_least32_t>(d.start_line),
          static_cast<std::uint_least32_t>(d.start_col)};
}

// Runs the body with the case's name, capture and fatal-failure guard in
// place, then hands the result to the scheduler.
void run_case_task(CaseTask& task) {
  CaseNameScope name(task.descriptor.name);
  FatalFailureGuard guard;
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
  std::unique_ptr<CaseTask> task(static_cast<CaseTask*>(arg));
  set_os_thread_name(task->descriptor.name);
  run_case_task(*task);
  return nullptr;
}

std::size_t round_up_to_page(std::size_t size) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return size;
  const auto p = static_cast<std::size_t>(page);
  const std::size_t rounded = (size + p - 1) / p * p;
  return rounded < size ? size : rounded;
}

// Creates the thread; the error number on failure.
int create_case_thread(const CaseRunConfig& config, CaseTask* task, pthread_t* thread) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return err;
  const std::size_t stack = round_up_to_page(std::max<std::size_t>(config.stack_size, PTHREAD_STACK_MIN));
  int err = pthread_attr_setstacksize(&attr, stack);
  if (err == 0) err = config.create_thread(thread, &attr, &case_thread_entry, task);
  pthread_attr_destroy(&attr);
  return err;
}

}  // namespace

StartedCase::StartedCase(StartedCase&& other) noexcept
    : thread_(std::exchange(other.thread_, std::nullopt)), context_(std::move(other.context_)) {}

StartedCase& StartedCase::operator=(StartedCase&& other) noexcept {
  if (this != &other) {
    detach();
    thread_ = std::exchange(other.thread_, std::nullopt);
    context_ = std::move(other.context_);
  }
  return *this;
}

StartedCase::~StartedCase() { detach(); }

bool StartedCase::join() {
  if (thread_) {
    pthread_join(*thread_, nullptr);
    thread_.reset();
  }
  return context_ && context_->helper_thread_failed.load(std::memory_order_acquire);
}

void StartedCase::detach() noexcept {
  if (thread_) {
    pthread_detach(*thread_);
    thread_.reset();
  }
}

std::expected<StartedCase, wrenfallow::io::IoError> start_case(
    const CaseDescriptor& descriptor, std::size_t slot, const CaseRunConfig& config,
    std::shared_ptr<ResultChannel> results) {
  auto context = std::make_shared<CaseContext>();
  if (config.capture) context->capture = std::make_shared<CaptureBuffer>();
  auto task = std::make_unique<CaseTask>(
      CaseTask{descriptor, slot, config.time_options, std::move(results), context});

  pthread_t thread{};
  const int err = create_case_thread(config, task.get(), &thread);
  if (err == 0) {
    (void)task.release();  // the thread owns it now
    return StartedCase(thread, std::move(context));
  }
  if (err == EAGAIN) {
    // Out of threads or memory for a stack: the case still runs, here.
    run_case_task(*task);
    return StartedCase(std::nullopt, std::move(context));
  }
  return std::unexpected(wrenfallow::io::IoError::from_errno(err));
}

std::size_t case_stack_size_from(const std::optional<std::string>& value) noexcept {
  if (!value) return kDefaultCaseStackSize;
  const auto size = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
  return size ? static_cast<std::size_t>(*size) : kDefaultCaseStackSize;
}

}  // namespace case_runner::detail
