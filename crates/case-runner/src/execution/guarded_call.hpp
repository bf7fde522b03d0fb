#pragma once

#include <functional>
#include <string>

#include "execution/failure_report.hpp"

namespace case_runner::detail {

// How a guarded call ended: returned, or stopped by a failure with its message.
struct GuardedResult {
  bool stopped = false;
  std::string message;
};

// Runs `fn` on the calling thread. A failed check (whose report is already
// written) stops it; so does any other exception, for which a failure report
// naming the exception is written here, at `fallback_site`, because letting it
// escape the thread would end the whole process.
GuardedResult call_guarded(const std::function<void()>& fn, const FailureSite& fallback_site);

}  // namespace case_runner::detail
