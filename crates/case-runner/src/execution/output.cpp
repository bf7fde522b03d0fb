/*
 * Sends case output to the current capture buffer when one exists, else straight to the process
 * streams, and starts threads that carry the case's context.
 */
#include "case_runner/output.hpp"

#include <utility>

#include "execution/capture.hpp"
#include "execution/fatal_failure.hpp"
#include "execution/guarded_call.hpp"
#include "process/process_streams.hpp"

namespace case_runner {

void print_stdout(std::string_view text) {
  if (auto* buffer = detail::current_capture_buffer()) {
    buffer->append(text);
  } else {
    detail::write_stdout(text);
  }
}

void print_stderr(std::string_view text) {
  if (auto* buffer = detail::current_capture_buffer()) {
    buffer->append(text);
  } else {
    detail::write_stderr(text);
  }
}

std::thread spawn_capturing_thread(std::function<void()> fn, std::source_location where) {
  // The context is read on the starting thread and copied into the lambda, since the new thread
  // has none of its own; without a context, a failure there sets no flag.
  return std::thread([context = detail::current_case_context(), fn = std::move(fn), where] {
    detail::CaseContextScope scope(context);
    detail::FatalFailureGuard guard;
    const detail::GuardedResult result = detail::call_guarded(fn, detail::FailureSite::from(where));
    if (result.stopped && context) {
      context->helper_thread_failed.store(true, std::memory_order_release);
    }
  });
}

}  // namespace case_runner
