#include "execution/capture.hpp"

#include <utility>

namespace case_runner::detail {
namespace {

thread_local std::shared_ptr<CaseContext> t_context;
// Mirrors t_context->capture as a plain pointer so that a signal handler can
// read it without touching a shared_ptr.
thread_local CaptureBuffer* t_capture = nullptr;

void install(std::shared_ptr<CaseContext> context) {
  t_capture = context ? context->capture.get() : nullptr;
  t_context = std::move(context);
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

const std::shared_ptr<CaseContext>& current_case_context() noexcept { return t_context; }

CaptureBuffer* current_capture_buffer() noexcept { return t_capture; }

CaseContextScope::CaseContextScope(std::shared_ptr<CaseContext> context)
    : previous_(t_context) {
  install(std::move(context));
}

CaseContextScope::~CaseContextScope() { install(std::move(previous_)); }

void stop_capturing_on_this_thread() noexcept { t_capture = nullptr; }

}  // namespace case_runner::detail
