/*
 * Turns how a case's body ended into its outcome. decide_outcome first settles pass or fail,
 * sending cases that expect a failure through the helpers that build failure notes, and then may
 * turn a pass into a time-limit failure. settle_outcome runs once the case's thread has ended and
 * can only turn a pass into a failure with a note.
 */
#include "execution/outcome.hpp"

#include "case_runner/text_format.hpp"

#include "case_runner/assert.hpp"

namespace case_runner::detail {
namespace {

Outcome failed_with_note(std::string note) { return {OutcomeKind::FailedWithNote, std::move(note)}; }

std::string did_not_fail_note(const CaseDescriptor& d) {
  if (d.source_file.empty()) return "the case was expected to fail but returned normally";
  return detail::format("the case defined at {}:{}:{} was expected to fail but returned normally",
                     d.source_file, d.start_line, d.start_col);
}

std::string missing_fragment_note(std::string_view message, std::string_view fragment) {
  return detail::format(
      "the case failed as expected, but its failure message lacks the required text\n"
      "      failure message: {}\n"
      "        required text: {}",
      debug_quoted(message), debug_quoted(fragment));
}

// An expected failure passes only when the body was stopped and, if a fragment is required, its
// message contains that fragment as a plain substring; a body that returned gets the note naming
// its source location, when it has one.
Outcome expected_failure_outcome(const CaseDescriptor& d, const GuardedResult& body) {
  if (!body.stopped) return failed_with_note(did_not_fail_note(d));
  const auto& fragment = d.expected_failure.required_fragment;
  if (fragment && body.message.find(*fragment) == std::string::npos) {
    return failed_with_note(missing_fragment_note(body.message, *fragment));
  }
  return {OutcomeKind::Passed, {}};
}

}  // namespace

Outcome decide_outcome(const CaseDescriptor& descriptor, const GuardedResult& body,
                       std::optional<std::chrono::duration<double>> time,
                       const std::optional<TimeOptions>& time_options) {
  Outcome outcome;
  if (descriptor.expected_failure.expected) {
    outcome = expected_failure_outcome(descriptor, body);
  } else {
    outcome.kind = body.stopped ? OutcomeKind::Failed : OutcomeKind::Passed;
  }
  // Only a pass is checked against time, so a failed case keeps its own failure kind; a missing
  // time, missing options or enforcement turned off all leave the pass as it is.
  if (outcome.kind == OutcomeKind::Passed && time && time_options && time_options->enforce &&
      time_options->is_critical(descriptor.case_type, *time)) {
    outcome.kind = OutcomeKind::FailedTimeLimit;
  }
  return outcome;
}

Outcome settle_outcome(Outcome reported, bool helper_thread_failed) {
  if (reported.kind != OutcomeKind::Passed || !helper_thread_failed) return reported;
  return failed_with_note(std::string(kHelperThreadFailedNote));
}

}  // namespace case_runner::detail
