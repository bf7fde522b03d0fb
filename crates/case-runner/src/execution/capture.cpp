#include "execution/capture.hpp"

#include <utility>

namespace case_runner::detail {
namespace {

// The context of the calling thread's innermost CaseContextScope. Plain
// pointers: a thread_local with a destructor makes each thread that uses it
// register that destructor, which allocates.
thread_local const std::shared_ptr<CaseContext>* t_context = nullptr;
// Mirrors (*t_context)->capture so that a signal handler can read it without
// touching a shared_ptr.
thread_local CaptureBuffer* t_capture = nullptr;

constinit const std::shared_ptr<CaseContext> kNoContext;

void install(const std::shared_ptr<CaseContext>* context) noexcept {
  t_context = context;
  t_capture = context != nullptr && *context ? (*context)->capture.get() : nullptr;
}

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  bytes_.append(bytes);
}

std::string CaptureBuffer::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(bytes_, std::string());
}

const std::shared_ptr<CaseContext>& current_case_context() noexcept {
  return t_context != nullptr ? *t_context : kNoContext;
}

CaptureBuffer* current_capture_buffer() noexcept { return t_capture; }

CaseContextScope::CaseContextScope(std::shared_ptr<CaseContext> context)
    : context_(std::move(context)), previous_(t_context) {
  install(&context_);
}

CaseContextScope::~CaseContextScope() { install(previous_); }

void stop_capturing_on_this_thread() noexcept { t_capture = nullptr; }

}  // namespace case_runner::detail
