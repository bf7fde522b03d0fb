#pragma once

#include "case_runner/events.hpp"

namespace case_runner::detail {

// Adds `completed` to the tallies of `state` and to the list its outcome
// belongs in; returns the stored record, which lives as long as `state`.
const CompletedCase& record_result(RunState& state, CompletedCase completed);

}  // namespace case_runner::detail
