#pragma once

#include <chrono>
#include <optional>

#include "case_runner/descriptor.hpp"
#include "case_runner/events.hpp"
#include "case_runner/settings.hpp"
#include "execution/guarded_call.hpp"

namespace case_runner::detail {

inline constexpr std::string_view kHelperThreadFailedNote =
    "a thread started by the case failed; its failure report is in the output above";

// The outcome of a case whose body ended as `body` says. Without an expected
// failure: passed when the body returned, failed when it was stopped. With
// one: passed when stopped with a message holding the required fragment (if
// any), else failed with a note. A passed case whose time is critical for its
// type fails by time limit when the time limit is enforced.
Outcome decide_outcome(const CaseDescriptor& descriptor, const GuardedResult& body,
                       std::optional<std::chrono::duration<double>> time,
                       const std::optional<TimeOptions>& time_options);

// The outcome once the case's thread has ended: a case that passed fails with
// a note when a thread it started ended by a failure, since that failure's
// report would otherwise be lost with the output of a passing case.
Outcome settle_outcome(Outcome reported, bool helper_thread_failed);

}  // namespace case_runner::detail
