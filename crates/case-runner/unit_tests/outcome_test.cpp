/*
 * Table tests for how a finished case gets its outcome. decide_outcome takes the descriptor, how
 * the body ended (a stopped flag and a message), an optional duration and optional time options,
 * and gives an outcome kind and note. settle_outcome then applies whether a helper thread failed.
 * Expected-failure rules and note wording are compared exactly, and time limits only apply when
 * enforced.
 */
#include "execution/outcome.hpp"

#include "case_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace case_runner::detail {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

// A default case, which the expectations here treat as a unit case.
CaseDescriptor plain() { return testing::test_case("plain"); }

// Marks the case as having to fail, with an optional required fragment, and places it at
// file:12:4, the position the note quotes.
CaseDescriptor must_fail(std::optional<std::string_view> fragment = std::nullopt,
                         std::string_view file = "crates/x/tests/cases") {
  return testing::defined_at(testing::must_fail(testing::test_case("must_fail"), fragment), file,
                             12, 4);
}

// kReturned is a body that ended normally; stopped() is one that ended with a message.
const GuardedResult kReturned{false, ""};
GuardedResult stopped(std::string message) { return {true, std::move(message)}; }

struct Row {
  const char* what;
  CaseDescriptor descriptor;
  GuardedResult body;
  OutcomeKind kind;
  std::string note;
};

// A must-fail case passes when it stops and its message contains the fragment as bytes, so "Range"
// does not match "range". A mismatch or a normal return gives a note, with strings quoted and
// escaped. The location appears in the note only when a source file is set.
TEST(DecideOutcome, BodyEndingAndExpectedFailures) {
  const Row rows[] = {
      {"returned", plain(), kReturned, OutcomeKind::Passed, ""},
      {"stopped", plain(), stopped("boom"), OutcomeKind::Failed, ""},
      {"expected failure that failed", must_fail(), stopped("boom"), OutcomeKind::Passed, ""},
      {"expected failure with its fragment", must_fail("out of range"),
       stopped("index out of range: 7"), OutcomeKind::Passed, ""},
      {"fragment is matched by bytes", must_fail("Range"), stopped("index out of range"),
       OutcomeKind::FailedWithNote,
       "the case failed as expected, but its failure message lacks the required text\n"
       "      failure message: \"index out of range\"\n"
       "        required text: \"Range\""},
      {"fragment quoted with escapes", must_fail("a\"b"), stopped("line one\nline two"),
       OutcomeKind::FailedWithNote,
       "the case failed as expected, but its failure message lacks the required text\n"
       "      failure message: \"line one\\nline two\"\n"
       "        required text: \"a\\\"b\""},
      {"expected failure that returned", must_fail(), kReturned, OutcomeKind::FailedWithNote,
       "the case defined at crates/x/tests/cases:12:4 was expected to fail but returned "
       "normally"},
      {"expected failure without a source file", must_fail(std::nullopt, ""), kReturned,
       OutcomeKind::FailedWithNote, "the case was expected to fail but returned normally"},
  };
  for (const Row& row : rows) {
    // No duration and no time options, so only how the body ended decides.
    const Outcome o = decide_outcome(row.descriptor, row.body, std::nullopt, std::nullopt);
    EXPECT_EQ(o.kind, row.kind) << row.what;
    EXPECT_EQ(o.note, row.note) << row.what;
  }
}

struct TimeRow {
  const char* what;
  bool enforce;
  GuardedResult body;
  milliseconds time;
  OutcomeKind kind;
};

// 100 ms reaches critical and fails; 99 ms only reaches the warning and passes. Without
// enforcement 250 ms still passes, and a stopped body stays Failed rather than becoming a
// time-limit failure.
TEST(DecideOutcome, TimeLimitOnlyWhenEnforcedCriticalAndPassed) {
  // Unit thresholds: warn 50 ms, critical 100 ms, both inclusive.
  const TimeRow rows[] = {
      {"enforced, critical exactly", true, kReturned, milliseconds(100), OutcomeKind::FailedTimeLimit},
      {"enforced, above critical", true, kReturned, milliseconds(250), OutcomeKind::FailedTimeLimit},
      {"enforced, warn only", true, kReturned, milliseconds(99), OutcomeKind::Passed},
      {"reported only", false, kReturned, milliseconds(250), OutcomeKind::Passed},
      {"a failure stays a failure", true, stopped("x"), milliseconds(250), OutcomeKind::Failed},
  };
  for (const TimeRow& row : rows) {
    // Default options with only enforcement changed, so the default unit thresholds apply.
    TimeOptions options;
    options.enforce = row.enforce;
    const Outcome o = decide_outcome(plain(), row.body, duration<double>(row.time), options);
    EXPECT_EQ(o.kind, row.kind) << row.what;
  }
}

// The unit thresholds are cut to 1 ms, yet an Unknown case passes at 119.9 s and fails at 120 s.
// Unknown cases therefore use their own inclusive limit of 120 s.
TEST(DecideOutcome, UnknownCaseTypeUsesFixedThresholds) {
  TimeOptions options;
  options.enforce = true;
  options.unit = {milliseconds(1), milliseconds(1)};
  CaseDescriptor unknown = plain();
  unknown.case_type = CaseType::Unknown;
  EXPECT_EQ(decide_outcome(unknown, kReturned, duration<double>(119.9), options).kind,
            OutcomeKind::Passed);
  EXPECT_EQ(decide_outcome(unknown, kReturned, duration<double>(120.0), options).kind,
            OutcomeKind::FailedTimeLimit);
}

// Only a passing case becomes FailedWithNote with the helper-thread note. A Failed case keeps its
// kind, and an existing note is kept.
TEST(SettleOutcome, FailedHelperThreadFailsOnlyAPassingCase) {
  const Outcome passed{OutcomeKind::Passed, ""};
  EXPECT_EQ(settle_outcome(passed, false).kind, OutcomeKind::Passed);
  const Outcome settled = settle_outcome(passed, true);
  EXPECT_EQ(settled.kind, OutcomeKind::FailedWithNote);
  EXPECT_EQ(settled.note, kHelperThreadFailedNote);
  const Outcome failed{OutcomeKind::Failed, ""};
  EXPECT_EQ(settle_outcome(failed, true).kind, OutcomeKind::Failed);
  const Outcome noted{OutcomeKind::FailedWithNote, "did not fail"};
  EXPECT_EQ(settle_outcome(noted, true).note, "did not fail");
}

}  // namespace
}  // namespace case_runner::detail
