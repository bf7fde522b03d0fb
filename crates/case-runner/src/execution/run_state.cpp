/*
 * Files each completed case into the tally and the list that match its outcome kind.
 */
#include "execution/run_state.hpp"

namespace case_runner::detail {

const CompletedCase& record_result(RunState& state, CompletedCase completed) {
  switch (completed.outcome.kind) {
    case OutcomeKind::Passed:
      ++state.passed;
      return state.passes.emplace_back(std::move(completed));
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithNote:
      ++state.failed;
      return state.failures.emplace_back(std::move(completed));
    case OutcomeKind::FailedTimeLimit:
      ++state.failed;
      return state.time_failures.emplace_back(std::move(completed));
    case OutcomeKind::Ignored:
      break;
  }
  // Ignored cases, and any kind value outside the listed enumerators, fall out of the switch and
  // are counted as ignored.
  ++state.ignored;
  return state.ignores.emplace_back(std::move(completed));
}

}  // namespace case_runner::detail
