// The run session: what is started, in which order, with which outcome, and
// how every ending is reported, seen through a recording report.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "case_fixtures.hpp"
#include "case_runner/assert.hpp"
#include "case_runner/output.hpp"
#include "execution/failure_report.hpp"
#include "execution/outcome.hpp"
#include "execution/thread_identity.hpp"
#include "recording_report.hpp"
#include "report_test_support.hpp"
#include "run.hpp"
#include "run_session.hpp"
#include "selection/shuffle.hpp"

namespace case_runner {
namespace {

using namespace std::chrono_literals;
using detail::SessionEnd;
using report_testing::StringOutput;
using testing::ignored;
using testing::must_fail;
using testing::Recording;
using testing::test_case;

using Events = std::vector<std::string>;

// Waits (polling) until `flag` is set; fails the case after 20 s so a broken
// scheduler shows as a failure instead of a hang.
void wait_for(const std::atomic<bool>& flag) {
  // 20000 sleeps of at least 1 ms each make the 20 s bound. The flag is read once more afterwards,
  // so a flag set during the last sleep still passes.
  for (int i = 0; i < 20000 && !flag.load(); ++i) std::this_thread::sleep_for(1ms);
  assert_true(flag.load(), "timed out waiting for the test's signal");
}

// ---- Bodies and the state they share with the tests ----------------------

std::atomic<int> g_runs{0};
// Kernel thread id of the last body that stored it, so an expected failure report can name the
// same thread.
std::atomic<pid_t> g_body_tid{0};
std::atomic<bool> g_signal{false};
std::atomic<bool> g_release{false};
std::atomic<bool> g_blocker_done{false};
std::atomic<int> g_running{0};
std::atomic<int> g_max_running{0};

// Called from SetUp and again between rounds of looping tests, so counts from one run never reach
// the next check.
void reset_globals() {
  g_runs = 0;
  g_body_tid = 0;
  g_signal = false;
  g_release = false;
  g_blocker_done = false;
  g_running = 0;
  g_max_running = 0;
}

// One fixed site for every failure the bodies raise, so report_text can rebuild the exact report a
// body produced.
constexpr std::source_location kFailSite = std::source_location::current();

void passes() { ++g_runs; }
void fails() {
  // Counted like passes(); bodies without ++g_runs never show in the count.
  ++g_runs;
  g_body_tid = gettid();
  fail("numbers differ", kFailSite);
}
void prints_then_fails() {
  g_body_tid = gettid();
  println("to stdout");
  eprintln("to stderr");
  assert_eq(1, 2, "values differ", kFailSite);
}
void fails_out_of_range() { fail("index out of range: 7", kFailSite); }
void waits_for_signal() { wait_for(g_signal); }
void blocks_until_released() {
  wait_for(g_release);
  g_blocker_done = true;
}
void counts_concurrency() {
  // `now` is the number of bodies running at once, this one included.
  const int now = ++g_running;
  int seen = g_max_running.load();
  // Raises the maximum to `now` unless a larger value is already stored. A failed exchange reloads
  // `seen`, so the loop ends once the exchange succeeds or `seen` is at least `now`.
  while (now > seen && !g_max_running.compare_exchange_weak(seen, now)) {
  }
  // Holding the slot for 30 ms lets cases overlap whenever the scheduler allows it, so a broken
  // limit shows in the maximum.
  std::this_thread::sleep_for(30ms);
  --g_running;
}
void sleeps_150ms() { std::this_thread::sleep_for(150ms); }
void sleeps_after_notice() {
  // Waits until the report has recorded the first notice. With the 50 ms threshold of its test,
  // the sleep below spans four more intervals.
  wait_for(g_signal);
  std::this_thread::sleep_for(200ms);  // several more intervals: still one notice
}
void records_tid() { g_body_tid = gettid(); }
void throws_runtime_error() {
  g_body_tid = gettid();
  throw std::runtime_error("boom");
}

std::atomic<std::size_t> g_stack_size{0};
void records_stack_size() {
  pthread_attr_t attr;
  // Reads the attributes of the running thread itself, so the size is what the thread really got.
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  g_stack_size = size;
}

std::string g_os_name;
void records_os_name() {
  // Sixteen bytes hold a 15-character thread name plus its terminator; "common::motion_", the
  // expected name in the name test, is 15 characters.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  g_os_name = name;
}

void helper_thread_fails() {
  // The helper fails on its own thread and is joined before the body returns, so the body itself
  // returns normally.
  spawn_capturing_thread([] {
    println("helper prints");
    fail("helper failed", kFailSite);
  }).join();
}

std::string report_text(std::string_view thread, pid_t tid, std::string_view message) {
  // The same text the session writes for a failure at kFailSite, so whole captured outputs can be
  // compared.
  return detail::failure_report_text(thread, tid, message, detail::FailureSite::from(kFailSite),
                                     false);
}

RunSettings on_threads(std::size_t n) {
  // Only the thread count is set; everything else stays at its default.
  RunSettings s;
  s.test_threads = n;
  return s;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals are shared by all tests, so every test starts from cleared counts and flags.
    reset_globals();
    (void)detail::claim_backtrace_note();  // reports of this process carry no note
  }

  SessionEnd run(const ParseResult& parsed, std::span<const CaseDescriptor> registry) {
    // The session I/O is built at each call from the fixture's members, so a test that changes
    // long_running_after or create_thread before calling run gets the new value.
    const detail::SessionIo io{out, err, testing::recording_factory(rec), long_running_after,
                               create_thread};
    return detail::run_session(parsed, registry, env, io);
  }

  const CompletedCase& result_of(std::string_view name) {
    // Returns the first recorded result with that name. Results are appended, so tests that run
    // twice clear rec.results in between.
    for (const testing::RecordedResult& r : rec.results) {
      if (r.name == name) return r.result;
    }
    // Throwing fails the test when a case was never reported.
    throw std::runtime_error("no result for " + std::string(name));
  }

  StringOutput out;
  StringOutput err;
  Recording rec;
  MapEnvironment env;
  // Tests lower this so that notices come within milliseconds.
  std::chrono::nanoseconds long_running_after = detail::kLongRunningAfter;
  // Tests swap in functions that refuse with EAGAIN or EINVAL to drive the session's fallback and
  // failure paths.
  detail::ThreadCreator create_thread = &pthread_create;
};

// ---- Sequential and parallel scheduling -----------------------------------

TEST_F(Session, SequentialRunAnnouncesRunsAndReportsEachCaseInOrder) {
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", fails),
                                     ignored(test_case("c", passes), "slow"), test_case("d", passes)};
  const SessionEnd end = run(on_threads(1), registry);
  // A single failure gives status 101; the ignored case alone would not.
  EXPECT_EQ(end.status, 101);
  EXPECT_FALSE(end.abandoned_running_cases);
  EXPECT_EQ(rec.events, (Events{"run start 4", "start a", "a: ok", "start b", "b: failed", "start c",
                                "c: ignored", "start d", "d: ok",
                                "end passed=2 failed=1 ignored=1 filtered=0"}));
  EXPECT_EQ(g_runs, 3);  // the ignored case was not run
  EXPECT_EQ(rec.multi_threaded, false);
  // Every report call happened on the test's thread, even though each case ran on a thread of its
  // own.
  EXPECT_FALSE(rec.event_off_main_thread);
  // The recording report writes nothing to the outputs, so they stay empty on a normal run.
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "");
  if (!rec.end) FAIL() << "the run reported no end";  // an early return the optional check sees
  const testing::RecordedEnd& end_report = *rec.end;
  // The total counts the ignored case too: 2 passed + 1 failed + 1 ignored = 4.
  EXPECT_EQ(end_report.tallies.total, 4u);
  EXPECT_EQ(end_report.passes, (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(end_report.failures, (std::vector<std::string>{"b"}));
  EXPECT_EQ(end_report.ignores, (std::vector<std::string>{"c"}));
  EXPECT_TRUE(end_report.time_failures.empty());
}

TEST_F(Session, FailedCaseCarriesItsOutputAndFailureReport) {
  const CaseDescriptor registry[] = {test_case("suite::prints_then_fails", prints_then_fails)};
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  const CompletedCase& r = result_of("suite::prints_then_fails");
  EXPECT_EQ(r.outcome.kind, OutcomeKind::Failed);
  EXPECT_EQ(r.captured_output,
            "to stdout\nto stderr\n" +
                report_text("suite::prints_then_fails", g_body_tid,
                            "assertion `left == right` failed: values differ\n  left: 1\n right: 2"));
  EXPECT_FALSE(r.exec_time.has_value());
}

TEST_F(Session, ParallelResultsComeInCompletionOrder) {
  // "slow" finishes only once "fast" has been reported.
  rec.on_event = [](const std::string& e) {
    // This runs on the reporting thread right after "fast: ok" is recorded. Only then can "slow"
    // finish, which fixes the order of the two results.
    if (e == "fast: ok") g_signal = true;
  };
  const CaseDescriptor registry[] = {test_case("slow", waits_for_signal), test_case("fast", passes)};
  // Two threads let both cases start before either ends; on one thread "slow" would wait until
  // wait_for gave up.
  EXPECT_EQ(run(on_threads(2), registry).status, 0);
  EXPECT_EQ(rec.events, (Events{"run start 2", "start slow", "start fast", "fast: ok", "slow: ok",
                                "end passed=2 failed=0 ignored=0 filtered=0"}));
  // The factory was told that the run uses more than one thread.
  EXPECT_EQ(rec.multi_threaded, true);
  EXPECT_FALSE(rec.event_off_main_thread);
}

TEST_F(Session, NeverMoreCasesAtOnceThanThreads) {
  std::vector<CaseDescriptor> registry;
  const std::string_view names[] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7"};
  for (std::string_view n : names) registry.push_back(test_case(n, counts_concurrency));
  // One round each with one and three threads; rec.events is cleared, so back() is this round's
  // end.
  for (std::size_t threads : {1u, 3u}) {
    reset_globals();
    rec.events.clear();
    EXPECT_EQ(run(on_threads(threads), registry).status, 0);
    // The peak number of bodies running at once never exceeds the thread count.
    EXPECT_LE(g_max_running.load(), static_cast<int>(threads));
    EXPECT_EQ(rec.events.back(), "end passed=7 failed=0 ignored=0 filtered=0");
  }
}

TEST_F(Session, LongRunningNoticeOncePerCaseInParallelRuns) {
  // With a 50 ms threshold the notice comes while the body is waiting for it, and on_event then
  // lets the body go on.
  long_running_after = 50ms;
  rec.on_event = [](const std::string& e) {
    if (e == "long sleepy") g_signal = true;
  };
  const CaseDescriptor registry[] = {test_case("sleepy", sleeps_after_notice)};
  EXPECT_EQ(run(on_threads(2), registry).status, 0);
  EXPECT_EQ(rec.events, (Events{"run start 1", "start sleepy", "long sleepy", "sleepy: ok",
                                "end passed=1 failed=0 ignored=0 filtered=0"}));
}

TEST_F(Session, NoLongRunningNoticeInSequentialRuns) {
  // The body sleeps 150 ms, more than seven 20 ms thresholds, yet a sequential run writes no
  // notice.
  long_running_after = 20ms;
  const CaseDescriptor registry[] = {test_case("sleepy", sleeps_150ms)};
  EXPECT_EQ(run(on_threads(1), registry).status, 0);
  EXPECT_EQ(rec.events, (Events{"run start 1", "start sleepy", "sleepy: ok",
                                "end passed=1 failed=0 ignored=0 filtered=0"}));
}

// ---- Fail fast --------------------------------------------------------------

TEST_F(Session, FailFastSequentialStartsNothingAfterAFailure) {
  RunSettings s = on_threads(1);
  s.fail_fast = true;
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", fails),
                                     test_case("c", passes)};
  const SessionEnd end = run(s, registry);
  // Only b failed, yet the whole run fails. With one thread no case was left running.
  EXPECT_EQ(end.status, 101);
  EXPECT_FALSE(end.abandoned_running_cases);
  EXPECT_EQ(rec.events, (Events{"run start 3", "start a", "a: ok", "start b", "b: failed",
                                "end passed=1 failed=1 ignored=0 filtered=0"}));
  // Only a and b ran; c was never started after b's failure.
  EXPECT_EQ(g_runs, 2);
}

TEST_F(Session, FailFastParallelAbandonsRunningCases) {
  RunSettings s = on_threads(2);
  s.fail_fast = true;
  const CaseDescriptor registry[] = {test_case("a_fails", fails),
                                     test_case("b_blocks", blocks_until_released),
                                     test_case("c_never", passes)};
  // a_fails fails while b_blocks waits for g_release, so the session stops with b_blocks running
  // and c_never unstarted.
  const SessionEnd end = run(s, registry);
  EXPECT_EQ(end.status, 101);
  // The session returns while b_blocks is still running, and says so.
  EXPECT_TRUE(end.abandoned_running_cases);
  // b_blocks gets no result, and c_never is never started.
  EXPECT_EQ(rec.events, (Events{"run start 3", "start a_fails", "start b_blocks", "a_fails: failed",
                                "end passed=0 failed=1 ignored=0 filtered=0"}));
  if (!rec.end) FAIL() << "the run reported no end";
  // The total still counts all three selected cases, though only one result was tallied.
  EXPECT_EQ(rec.end->tallies.total, 3u);
  g_release = true;
  wait_for(g_blocker_done);  // let the abandoned case end before the next test
  // Only a_fails counts as a run: blocks_until_released does not increment g_runs, and c_never
  // never started.
  EXPECT_EQ(g_runs, 1);
}

TEST_F(Session, FailFastCountsEveryFailureKind) {
  RunSettings s = on_threads(1);
  s.fail_fast = true;
  // An expected failure that returns is a failure with a note.
  const CaseDescriptor registry[] = {must_fail(test_case("returns", passes)), test_case("b", passes)};
  // must_fail around a passing body gives a failure with a note, which fail fast treats like any
  // failure, so b never starts.
  EXPECT_EQ(run(s, registry).status, 101);
  EXPECT_EQ(rec.events, (Events{"run start 2", "start returns", "returns: failed with note",
                                "end passed=0 failed=1 ignored=0 filtered=0"}));
}

// ---- Selection seen from the run ------------------------------------------

TEST_F(Session, RunCasesOffReportsEveryCaseIgnoredUnrun) {
  RunSettings s = on_threads(2);
  // With cases off and benchmarks on, none of these bodies runs, yet each is still started and
  // reported as ignored. On two threads the starts and results interleave.
  s.run_cases = false;
  s.run_benchmarks = true;
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", fails),
                                     ignored(test_case("c", passes))};
  // No body ran, not even the failing one, so the status is 0.
  EXPECT_EQ(run(s, registry).status, 0);
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(rec.events, (Events{"run start 3", "start a", "start b", "a: ignored", "start c",
                                "b: ignored", "c: ignored",
                                "end passed=0 failed=0 ignored=3 filtered=0"}));
}

struct SelectionRow {
  const char* what;
  void (*change)(RunSettings&);
  Events events;
  int status;
};

TEST_F(Session, SelectionEdgeCases) {
  const CaseDescriptor registry[] = {test_case("mod::alpha", passes), test_case("mod::beta", passes),
                                     ignored(test_case("mod::gamma", passes))};
  // Each row changes fresh one-thread settings and lists the whole event stream. An exact "alpha"
  // matches no full name, so all three are filtered. The ignored-only and all modes pick gamma
  // alone or every case. Skipping "alpha" and "gamma" leaves beta, and skipped cases count as
  // filtered.
  const SelectionRow rows[] = {
      {"exact needs the whole name", [](RunSettings& s) { s.filters = {"alpha"}; s.exact = true; },
       {"run start 0", "end passed=0 failed=0 ignored=0 filtered=3"}, 0},
      {"ignored only", [](RunSettings& s) { s.ignored = IgnoredHandling::IgnoredOnly; },
       {"run start 1", "start mod::gamma", "mod::gamma: ok", "end passed=1 failed=0 ignored=0 filtered=2"},
       0},
      {"include ignored runs all",
       [](RunSettings& s) { s.ignored = IgnoredHandling::All; },
       {"run start 3", "start mod::alpha", "mod::alpha: ok", "start mod::beta", "mod::beta: ok",
        "start mod::gamma", "mod::gamma: ok", "end passed=3 failed=0 ignored=0 filtered=0"},
       0},
      {"skip", [](RunSettings& s) { s.skip = {"alpha", "gamma"}; },
       {"run start 1", "start mod::beta", "mod::beta: ok", "end passed=1 failed=0 ignored=0 filtered=2"},
       0},
  };
  for (const SelectionRow& row : rows) {
    // Cleared per row so that each comparison sees only that row's run.
    rec.events.clear();
    RunSettings s = on_threads(1);
    row.change(s);
    EXPECT_EQ(run(s, registry).status, row.status) << row.what;
    EXPECT_EQ(rec.events, row.events) << row.what;
  }
}

TEST_F(Session, ShuffleSeedOrdersTheCasesAndIsAnnounced) {
  const CaseDescriptor registry[] = {
      test_case("all_retail_dual_did_mappers_parse", passes),
      test_case("common::motion_command_names::tests::classify_known_commands", passes),
      test_case("common::motion_command_names::tests::lookup_known_commands", passes),
      test_case("common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
                passes)};
  RunSettings s = on_threads(1);
  s.shuffle_seed = 1;  // independently computed order: 3, 2, 1, 0
  EXPECT_EQ(run(s, registry).status, 0);
  // The seed given in the settings is announced with the count at the run's start.
  EXPECT_EQ(rec.events[0], "run start 4 seed 1");
  std::vector<std::string> started;
  for (const std::string& e : rec.events) {
    // Drops the 6-character "start " prefix and keeps the case name.
    if (e.starts_with("start ")) started.push_back(e.substr(6));
  }
  EXPECT_EQ(started, (std::vector<std::string>{std::string(registry[3].name), std::string(registry[2].name),
                                               std::string(registry[1].name), std::string(registry[0].name)}));
}

TEST_F(Session, ShuffleWithoutSeedAnnouncesTheSeedItUsed) {
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", passes),
                                     test_case("c", passes), test_case("d", passes),
                                     test_case("e", passes)};
  RunSettings s = on_threads(1);
  s.shuffle = true;
  EXPECT_EQ(run(s, registry).status, 0);
  ASSERT_TRUE(rec.events[0].starts_with("run start 5 seed "));
  // 17 is the length of "run start 5 seed ", so the rest of the event is the seed.
  const std::uint64_t seed = std::stoull(rec.events[0].substr(17));
  std::vector<CaseDescriptor> expected(std::begin(registry), std::end(registry));
  // Shuffling a copy of the registry with the announced seed must give the order the run used, so
  // the announced seed reproduces the run.
  detail::shuffle_cases(expected, seed);
  std::vector<std::string> started;
  std::vector<std::string> wanted;
  for (const std::string& e : rec.events) {
    if (e.starts_with("start ")) started.push_back(e.substr(6));
  }
  wanted.reserve(expected.size());
  for (const CaseDescriptor& c : expected) wanted.emplace_back(c.name);
  EXPECT_EQ(started, wanted);
}

// ---- Outcomes -----------------------------------------------------------------

TEST_F(Session, ExpectedFailures) {
  const CaseDescriptor registry[] = {
      must_fail(test_case("stops", fails)),
      must_fail(test_case("stops_with_fragment", fails_out_of_range), "out of range"),
      must_fail(test_case("lacks_fragment", fails), "out of range"),
      testing::defined_at(must_fail(test_case("returns", passes)), "crates/x/tests/t", 9, 4)};
  // The two expected failures that returned or lacked their text fail the run.
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  // Failing as expected, with no required text, is a pass.
  EXPECT_EQ(result_of("stops").outcome.kind, OutcomeKind::Passed);
  // "index out of range: 7" contains the required "out of range", so the case passes.
  EXPECT_EQ(result_of("stops_with_fragment").outcome.kind, OutcomeKind::Passed);
  // It did fail, but with "numbers differ", which lacks the required text.
  EXPECT_EQ(result_of("lacks_fragment").outcome.kind, OutcomeKind::FailedWithNote);
  EXPECT_EQ(result_of("returns").outcome.kind, OutcomeKind::FailedWithNote);
  // The note names the place given by defined_at, as file:line:column.
  EXPECT_EQ(result_of("returns").outcome.note,
            "the case defined at crates/x/tests/t:9:4 was expected to fail but returned normally");
  EXPECT_EQ(result_of("lacks_fragment").outcome.note,
            "the case failed as expected, but its failure message lacks the required text\n"
            "      failure message: \"numbers differ\"\n"
            "        required text: \"out of range\"");
  // A failure, expected or not, writes its report.
  EXPECT_EQ(result_of("lacks_fragment").captured_output,
            report_text("lacks_fragment", g_body_tid, "numbers differ"));
  // A case whose expected failure made it pass still keeps its failure report in its output.
  EXPECT_TRUE(result_of("stops").captured_output.starts_with("\nthread 'stops' ("));
  // The passes are stops and stops_with_fragment; the failures are lacks_fragment and returns.
  EXPECT_EQ(rec.events.back(), "end passed=2 failed=2 ignored=0 filtered=0");
}

TEST_F(Session, UncaughtExceptionFailsTheCaseWithAReport) {
  const CaseDescriptor registry[] = {
      testing::defined_at(test_case("throws", throws_runtime_error), "crates/x/tests/t", 5, 4)};
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  const CompletedCase& r = result_of("throws");
  EXPECT_EQ(r.outcome.kind, OutcomeKind::Failed);
  // An uncaught exception is reported at the case's defined_at site, with its message after
  // "uncaught exception: ".
  EXPECT_EQ(r.captured_output,
            detail::failure_report_text("throws", g_body_tid, "uncaught exception: boom",
                                        {"crates/x/tests/t", 5, 4}, false));
}

TEST_F(Session, CaseWithoutABodyFailsClearly) {
  // test_case is given no body here, and calling it is reported as an uncaught bad_function_call
  // at the case's site.
  const CaseDescriptor registry[] = {testing::defined_at(test_case("no_body"), "crates/x/tests/t", 3, 4)};
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  const CompletedCase& r = result_of("no_body");
  EXPECT_EQ(r.outcome.kind, OutcomeKind::Failed);
  EXPECT_TRUE(r.captured_output.ends_with(
      ") panicked at crates/x/tests/t:3:4:\nuncaught exception: bad_function_call\n"))
      << r.captured_output;
}

TEST_F(Session, FailedHelperThreadFailsAPassingCase) {
  const CaseDescriptor registry[] = {test_case("with_helper", helper_thread_fails)};
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  const CompletedCase& r = result_of("with_helper");
  // The body returned normally, so the helper's failure turns a pass into a failure with the
  // session's fixed note.
  EXPECT_EQ(r.outcome.kind, OutcomeKind::FailedWithNote);
  EXPECT_EQ(r.outcome.note, detail::kHelperThreadFailedNote);
  // The helper's printed line comes before its failure report, and the helper thread is shown as
  // '<unnamed>'.
  const std::string report_prefix = "helper prints\n\nthread '<unnamed>' (";
  EXPECT_TRUE(r.captured_output.starts_with(report_prefix)) << r.captured_output;
  EXPECT_TRUE(r.captured_output.ends_with(":\nhelper failed\n")) << r.captured_output;
}

TEST_F(Session, TimesMeasuredOnlyWithTimeOptions) {
  const CaseDescriptor registry[] = {test_case("a", passes), ignored(test_case("b", passes))};
  EXPECT_EQ(run(on_threads(1), registry).status, 0);
  // Without time options no time is measured.
  EXPECT_FALSE(result_of("a").exec_time.has_value());

  // Cleared so that result_of finds this second run's results, not the first's.
  rec.results.clear();
  RunSettings s = on_threads(1);
  s.time_options = TimeOptions{};
  EXPECT_EQ(run(s, registry).status, 0);
  const auto& a_time = result_of("a").exec_time;
  if (!a_time) FAIL() << "no time measured for a";
  EXPECT_GE(a_time->count(), 0.0);
  // An ignored case never runs, so it has no time even when timing is on.
  EXPECT_FALSE(result_of("b").exec_time.has_value());
}

TEST_F(Session, CriticalTimeFailsOnlyWhenEnforced) {
  // A unit case sleeping 150 ms is past the 100 ms critical time.
  const CaseDescriptor registry[] = {test_case("slow_unit", sleeps_150ms, CaseType::Unit)};
  for (bool enforce : {false, true}) {
    rec.results.clear();
    rec.events.clear();
    RunSettings s = on_threads(1);
    s.time_options = TimeOptions{};
    s.time_options->enforce = enforce;
    // Without enforcement the critical time only matters to the measurement, so the case passes
    // and the run succeeds.
    EXPECT_EQ(run(s, registry).status, enforce ? 101 : 0);
    EXPECT_EQ(result_of("slow_unit").outcome.kind,
              enforce ? OutcomeKind::FailedTimeLimit : OutcomeKind::Passed);
    const auto& slow_time = result_of("slow_unit").exec_time;
    if (!slow_time) FAIL() << "no time measured for slow_unit";
    // The measured time covers the 150 ms sleep in both rounds.
    EXPECT_GE(slow_time->count(), 0.15);
    if (!rec.end) FAIL() << "the run reported no end";
    // An enforced time failure is tallied in its own list, apart from plain failures.
    EXPECT_EQ(rec.end->time_failures, enforce ? std::vector<std::string>{"slow_unit"}
                                               : std::vector<std::string>{});
  }
}

// ---- Case threads ---------------------------------------------------------------

TEST(CaseStackSizeFrom, DecimalBytesOrTheDefault) {
  struct Row {
    std::optional<std::string> value;
    std::size_t size = 0;
  };
  // Sizes are in bytes, and 2u << 20 is the 2 MiB default. So 4194304 is 4 MiB and "+3145728" is 3
  // MiB: a leading plus is taken and "1" is kept as given. Empty, sign-only, negative, suffixed,
  // space-led or overflowing text falls back to the default.
  const Row rows[] = {{std::nullopt, 2u << 20}, {"4194304", 4u << 20}, {"+3145728", 3u << 20},
                      {"1", 1},                 {"abc", 2u << 20},     {"", 2u << 20},
                      {"+", 2u << 20},          {"-1", 2u << 20},      {"12k", 2u << 20},
                      {" 5", 2u << 20},         {"99999999999999999999999", 2u << 20}};
  for (const Row& row : rows) {
    // An absent value prints as "(absent)" in the failure message.
    EXPECT_EQ(detail::case_stack_size_from(row.value), row.size) << row.value.value_or("(absent)");
  }
}

// The system may hand a thread a cached stack larger than asked for, so only
// a size beyond every stack made so far shows exactly; the default is checked
// in a fresh process (process_test).
TEST_F(Session, CaseThreadsGetTheConfiguredStackSize) {
  // 33554432 is 32 << 20, so the thread's stack must lie within one MiB above it.
  env.set(std::string(kMinStackVar), "33554432");
  const CaseDescriptor registry[] = {test_case("stack", records_stack_size)};
  EXPECT_EQ(run(on_threads(1), registry).status, 0);
  EXPECT_GE(g_stack_size.load(), 32u << 20);
  EXPECT_LT(g_stack_size.load(), 33u << 20);
}

TEST_F(Session, TinyStackSizeIsRaisedToTheSystemMinimum) {
  // One byte is below what the system allows, so the thread gets at least PTHREAD_STACK_MIN.
  env.set(std::string(kMinStackVar), "1");
  const CaseDescriptor registry[] = {test_case("stack", records_stack_size)};
  EXPECT_EQ(run(on_threads(1), registry).status, 0);
  EXPECT_GE(g_stack_size.load(), static_cast<std::size_t>(PTHREAD_STACK_MIN));
}

TEST_F(Session, CaseThreadCarriesTheCaseNameCutToTheSystemLimit) {
  const CaseDescriptor registry[] = {test_case("common::motion_command_names::tests::x", records_os_name)};
  EXPECT_EQ(run(on_threads(1), registry).status, 0);
  // The 39-character name is cut to its first 15 characters, the most a Linux thread name holds.
  EXPECT_EQ(g_os_name, "common::motion_");
}

cpu_set_t g_body_set;
cpu_set_t g_helper_set;
void records_processor_sets() {
  // Records the body thread's processors, then those of a helper it starts, so both can be
  // compared with the set the run began with.
  sched_getaffinity(0, sizeof g_body_set, &g_body_set);
  spawn_capturing_thread([] { sched_getaffinity(0, sizeof g_helper_set, &g_helper_set); }).join();
}

int refuse_for_lack_of_resources(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  // EAGAIN is read as no threads left, so cases then run on the calling thread.
  return EAGAIN;
}
// EINVAL stands for any other refusal, and it ends the run.
int refuse_as_invalid(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EINVAL; }

TEST_F(Session, WithoutThreadsLeftCasesRunOnTheCallingThread) {
  create_thread = refuse_for_lack_of_resources;
  const CaseDescriptor registry[] = {test_case("here", records_tid), test_case("fails_here", fails)};
  EXPECT_EQ(run(on_threads(2), registry).status, 101);
  // The body ran on the test's own thread.
  EXPECT_EQ(g_body_tid.load(), gettid());
  // Both cases are announced before their results, even though one thread ran them both.
  EXPECT_EQ(rec.events, (Events{"run start 2", "start here", "start fails_here", "here: ok",
                                "fails_here: failed", "end passed=1 failed=1 ignored=0 filtered=0"}));
  // Named after the case while it ran, and given back its own name after.
  EXPECT_EQ(result_of("fails_here").captured_output, report_text("fails_here", gettid(), "numbers differ"));
  EXPECT_EQ(detail::current_thread_display_name(), "main");
}

// The calling thread's processor set, put back when the scope ends.
class ProcessorSetScope {
 public:
  // The set is saved when the scope begins and put back when it ends, even when an ASSERT leaves
  // the test early.
  ProcessorSetScope() { sched_getaffinity(0, sizeof saved_, &saved_); }
  ~ProcessorSetScope() { sched_setaffinity(0, sizeof saved_, &saved_); }
  ProcessorSetScope(const ProcessorSetScope&) = delete;
  ProcessorSetScope& operator=(const ProcessorSetScope&) = delete;
  const cpu_set_t& saved() const { return saved_; }

 private:
  cpu_set_t saved_{};
};

// The first `n` processors of `set`.
cpu_set_t first_processors(const cpu_set_t& set, int n) {
  cpu_set_t subset;
  CPU_ZERO(&subset);
  // Takes processors in ascending order until `n` are picked: from {0, 2, 3} with n = 2 it gives
  // {0, 2}. A set with fewer than `n` processors gives all it has.
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&subset) < n; ++cpu) {
    if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &subset);
  }
  return subset;
}

// The runner's thread stays on one processor while it starts case threads,
// and they start there; neither they, the threads they start nor the
// runner's thread may be left on that one processor: each gets exactly the
// set the process started with, a restricted one (as `taskset` gives) too.
TEST_F(Session, CasesAndTheRunnerKeepTheProcessSet) {
  const ProcessorSetScope restore;
  // The number of processors the test thread may use when the test starts.
  const int available = CPU_COUNT(&restore.saved());
  const struct {
    const char* what;
    int processors;
  } sets[] = {{"the whole set", available}, {"one processor", 1}, {"two processors", 2}};
  const struct {
    std::size_t threads;
    detail::ThreadCreator creator;
  } runs[] = {{1, &pthread_create}, {2, &pthread_create}, {1, refuse_for_lack_of_resources},
              {2, refuse_for_lack_of_resources}};
  for (const auto& s : sets) {
    // A set asking for more processors than there are is skipped.
    if (s.processors > available) continue;
    const cpu_set_t started_with = first_processors(restore.saved(), s.processors);
    // This round's starting set for the calling thread, which acts as the runner's thread here.
    ASSERT_EQ(sched_setaffinity(0, sizeof started_with, &started_with), 0) << s.what;
    for (const auto& r : runs) {
      SCOPED_TRACE(::testing::Message() << s.what << ", " << r.threads << " threads, refused "
                                        << (r.creator != &pthread_create));
      create_thread = r.creator;
      // Cleared so that a body that never ran fails the comparisons below.
      CPU_ZERO(&g_body_set);
      CPU_ZERO(&g_helper_set);
      const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", records_processor_sets),
                                         test_case("c", passes)};
      EXPECT_EQ(run(on_threads(r.threads), registry).status, 0);
      // The body and its helper both got the starting set, not the single processor the runner
      // stays on while it starts threads.
      EXPECT_TRUE(CPU_EQUAL(&g_body_set, &started_with));
      EXPECT_TRUE(CPU_EQUAL(&g_helper_set, &started_with));
      cpu_set_t after;
      ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
      // After the run the runner's thread is back on the full starting set.
      EXPECT_TRUE(CPU_EQUAL(&after, &started_with));
    }
  }
}

// Every case has an alternate signal stack (room for the overflow report)
// that no case running at the same time shares; a case run on the runner's
// own thread gets one for the case alone, and the thread's own setting is
// back afterwards.
stack_t g_alt_stack_in_body{};
// A null new stack only reads the current alternate stack, leaving it unchanged.
void records_alt_stack() { sigaltstack(nullptr, &g_alt_stack_in_body); }
std::atomic<int> g_parked{0};
// One slot for each parking case, in order of arrival.
std::atomic<void*> g_parked_alt_stacks[2];
// Records its alternate stack and stays until the other case has done so too:
// both run at once.
void parks_with_alt_stack() {
  stack_t own{};
  sigaltstack(nullptr, &own);
  // g_parked is reset every round, so the first parker writes slot 0 and the second writes slot 1.
  g_parked_alt_stacks[g_parked++ % 2] = own.ss_sp;
  // Waits up to about 20 s until both parkers have recorded, so the two run at once.
  for (int i = 0; i < 20000 && g_parked.load() < 2; ++i) std::this_thread::sleep_for(1ms);
}

TEST_F(Session, EveryCaseRunsWithAnAlternateSignalStackOfItsOwn) {
  stack_t before{};
  // The test thread's own alternate stack setting before any run.
  ASSERT_EQ(sigaltstack(nullptr, &before), 0);
  const detail::ThreadCreator creators[] = {&pthread_create, refuse_for_lack_of_resources};
  for (const detail::ThreadCreator creator : creators) {
    SCOPED_TRACE(::testing::Message() << "refused " << (creator != &pthread_create));
    create_thread = creator;
    g_alt_stack_in_body = stack_t{};
    // The record starts out disabled and empty, so a body that never ran fails the checks below.
    g_alt_stack_in_body.ss_flags = SS_DISABLE;
    const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", records_alt_stack)};
    EXPECT_EQ(run(on_threads(1), registry).status, 0);
    EXPECT_EQ(g_alt_stack_in_body.ss_flags & SS_DISABLE, 0);
    EXPECT_NE(g_alt_stack_in_body.ss_sp, nullptr);
    // At least 64 KiB, room for the overflow report.
    EXPECT_GE(g_alt_stack_in_body.ss_size, std::size_t{64} * 1024);
    stack_t after{};
    ASSERT_EQ(sigaltstack(nullptr, &after), 0);
    // The test thread's own setting is the same after each run as before it.
    EXPECT_EQ(after.ss_flags, before.ss_flags);
    EXPECT_EQ(after.ss_sp, before.ss_sp);
    EXPECT_EQ(after.ss_size, before.ss_size);
  }
  // Reused stacks are never shared by cases running at once.
  for (int round = 0; round < 3; ++round) {
    // Three rounds, so the later rounds can run on stacks left from earlier cases.
    g_parked = 0;
    // p and q start on the two threads, and q waits until r has recorded too, so q and r run at
    // once.
    const CaseDescriptor registry[] = {test_case("p", passes), test_case("q", parks_with_alt_stack),
                                       test_case("r", parks_with_alt_stack)};
    create_thread = &pthread_create;
    EXPECT_EQ(run(on_threads(2), registry).status, 0);
    EXPECT_EQ(g_parked.load(), 2);
    EXPECT_NE(g_parked_alt_stacks[0].load(), nullptr);
    // Two cases that ran at the same time never got the same alternate stack.
    EXPECT_NE(g_parked_alt_stacks[0].load(), g_parked_alt_stacks[1].load());
  }
}

TEST_F(Session, OtherThreadCreationFailureEndsTheRun) {
  create_thread = refuse_as_invalid;
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", passes)};
  // The refused first case thread ends the run: no body ran and no run end was reported.
  EXPECT_EQ(run(on_threads(1), registry).status, 101);
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(rec.events, (Events{"run start 2", "start a"}));
  // The session writes the refusal to the error output as a failure of the main thread, at a site
  // in its own sources.
  const std::string prefix = fmt::format("\nthread 'main' ({}) panicked at crates/case-runner/src/", gettid());
  EXPECT_TRUE(err.text.starts_with(prefix)) << err.text;
  EXPECT_TRUE(err.text.ends_with(":\nfailed to spawn thread to run test: Invalid argument (os error 22)\n"))
      << err.text;
  EXPECT_EQ(out.text, "");
}

// ---- Thread count ----------------------------------------------------------------

TEST_F(Session, ThreadCountVariable) {
  struct Row {
    std::string value;
    bool accepted;
    bool multi_threaded;
  };
  // "1" and "+2" are accepted, and one thread means a single-threaded report. Zero, negatives, a
  // sign alone, empty text, words, fractions and overflow are refused.
  const Row rows[] = {{"1", true, false}, {"+2", true, true}, {"16", true, true},
                      {"0", false, false}, {"-1", false, false}, {"+", false, false},
                      {"", false, false}, {"two", false, false}, {"1.5", false, false},
                      {"99999999999999999999999", false, false}};
  const CaseDescriptor registry[] = {test_case("a", passes)};
  for (const Row& row : rows) {
    // A fresh environment for each row, so only this row's value is set.
    env = MapEnvironment();
    env.set(std::string(kThreadsVar), row.value);
    // Reset so that a refused row can show that no report was made.
    rec.multi_threaded.reset();
    err.text.clear();
    // Default settings leave the thread count unset, so the session reads the variable.
    const SessionEnd end = run(RunSettings{}, registry);
    if (row.accepted) {
      EXPECT_EQ(end.status, 0) << row.value;
      EXPECT_EQ(rec.multi_threaded, row.multi_threaded) << row.value;
      EXPECT_EQ(err.text, "") << row.value;
    } else {
      EXPECT_EQ(end.status, 101) << row.value;
      EXPECT_FALSE(rec.multi_threaded.has_value()) << row.value;  // no report was made
      EXPECT_TRUE(err.text.starts_with(fmt::format("\nthread 'main' ({}) panicked at ", gettid())))
          << err.text;
      EXPECT_TRUE(err.text.ends_with(fmt::format(
          ":\nWRENFALLOW_TEST_THREADS is `{}`, should be a positive integer.\n", row.value)))
          << err.text;
    }
  }
}

TEST_F(Session, CommandLineThreadCountWinsOverTheVariable) {
  // The variable holds text the rows above would refuse, yet with threads given on the command
  // line the run succeeds.
  env.set(std::string(kThreadsVar), "not a number");
  const CaseDescriptor registry[] = {test_case("a", passes)};
  EXPECT_EQ(run(on_threads(3), registry).status, 0);
  EXPECT_EQ(rec.multi_threaded, true);
}

TEST_F(Session, ListingNeverReadsTheThreadCountVariable) {
  // Zero is refused when read, so an empty error output shows that it was not read.
  env.set(std::string(kThreadsVar), "0");
  RunSettings s;
  s.list = true;
  const CaseDescriptor registry[] = {test_case("a", passes)};
  EXPECT_EQ(run(s, registry).status, 0);
  EXPECT_EQ(err.text, "");
}

// ---- Listing ---------------------------------------------------------------------

TEST_F(Session, ListingShowsTheSelectionWithoutRunningIt) {
  const CaseDescriptor registry[] = {test_case("a", passes), ignored(test_case("b", passes)),
                                     test_case("c", fails)};
  RunSettings s;
  s.list = true;
  // A listing runs nothing and succeeds.
  EXPECT_EQ(run(s, registry).status, 0);
  EXPECT_EQ(g_runs, 0);
  // By default the ignored case is listed with its mark and counted among the ignored.
  EXPECT_EQ(rec.events, (Events{"listing start", "listed a", "listed b (ignored)", "listed c",
                                "listing end tests=3 ignored=1"}));
  rec.events.clear();
  s.ignored = IgnoredHandling::All;
  // With ignored cases included, b is listed without its mark, and skipping c leaves two tests.
  s.skip = {"c"};
  EXPECT_EQ(run(s, registry).status, 0);
  EXPECT_EQ(rec.events, (Events{"listing start", "listed a", "listed b", "listing end tests=2 ignored=0"}));
}

// ---- Other endings -------------------------------------------------------------

TEST_F(Session, HelpGoesToStandardOutput) {
  const CaseDescriptor registry[] = {test_case("a", passes)};
  // The help text goes to standard output exactly as given, and the status is 0.
  EXPECT_EQ(run(HelpRequested{"Usage: prog [OPTIONS] [FILTERS...]\n"}, registry).status, 0);
  EXPECT_EQ(out.text, "Usage: prog [OPTIONS] [FILTERS...]\n");
  EXPECT_EQ(err.text, "");
  EXPECT_EQ(g_runs, 0);
}

TEST_F(Session, RejectedCommandLineIsOneErrorLine) {
  const CaseDescriptor registry[] = {test_case("a", passes)};
  EXPECT_EQ(run(CommandLineError{"Unrecognized option: 'frobnicate'"}, registry).status, 101);
  // A command line error is a single line prefixed with "error: ", and no report is made.
  EXPECT_EQ(err.text, "error: Unrecognized option: 'frobnicate'\n");
  EXPECT_EQ(out.text, "");
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(Session, UnusableSettingIsAFailureReportOfTheMainThread) {
  const CaseDescriptor registry[] = {test_case("a", passes)};
  EXPECT_EQ(run(SettingFailure{"WRENFALLOW_TEST_SHUFFLE_SEED is `x`, should be a number."}, registry)
                .status,
            101);
  // An unusable setting is written as a failure report of the main thread, at a site in the
  // session's source file.
  EXPECT_TRUE(err.text.starts_with(
      fmt::format("\nthread 'main' ({}) panicked at crates/case-runner/src/run_session.cpp:", gettid())))
      << err.text;
  EXPECT_TRUE(err.text.ends_with(":\nWRENFALLOW_TEST_SHUFFLE_SEED is `x`, should be a number.\n"))
      << err.text;
  EXPECT_EQ(out.text, "");
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(Session, LogFileWarningHasNoLineFeed) {
  RunSettings s = on_threads(1);
  s.logfile = "run.log";
  const CaseDescriptor registry[] = {test_case("a", passes)};
  EXPECT_EQ(run(s, registry).status, 0);
  // The warning ends without a line feed, so err holds exactly this text.
  EXPECT_EQ(err.text, "warning: `--logfile` is deprecated");
}

TEST_F(Session, FailedReportWritesEndTheRun) {
  // Every row, whether run or listing, ends with this same error text.
  const std::string broken_pipe =
      "error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }\n";
  struct Row {
    const char* what;
    bool list;
    std::size_t fail_from_event;
    Events written;
  };
  // fail_from_event is the index of the first event that fails. That event is not recorded, so
  // `written` holds only the events before it: with 5, the run start, two starts and two results
  // are kept, and the run end fails.
  const Row rows[] = {
      {"run start", false, 0, {}},
      {"case start", false, 1, {"run start 2"}},
      {"case result", false, 2, {"run start 2", "start a"}},
      {"run end", false, 5, {"run start 2", "start a", "a: ok", "start b", "b: ok"}},
      {"listing start", true, 0, {}},
      {"listed case", true, 2, {"listing start", "listed a"}},
      {"listing end", true, 3, {"listing start", "listed a", "listed b"}},
  };
  const CaseDescriptor registry[] = {test_case("a", passes), test_case("b", passes)};
  for (const Row& row : rows) {
    rec.events.clear();
    // Each row sets its own failing index and clears the previous row's events and errors.
    rec.fail_from_event = row.fail_from_event;
    err.text.clear();
    RunSettings s = on_threads(1);
    s.list = row.list;
    EXPECT_EQ(run(s, registry).status, 101) << row.what;
    EXPECT_EQ(err.text, broken_pipe) << row.what;
    EXPECT_EQ(rec.events, row.written) << row.what;
  }
}

TEST_F(Session, LogFileThatCannotBeCreatedEndsTheRun) {
  const CaseDescriptor registry[] = {test_case("a", passes)};
  // A factory that always fails with ENOENT, standing for a log file that cannot be created.
  const detail::SessionIo io{
      out, err,
      [](const RunSettings&, ReportOutput&, const Environment&, bool)
          -> std::expected<std::unique_ptr<RunReport>, wrenfallow::io::IoError> {
        return std::unexpected(wrenfallow::io::IoError::from_errno(ENOENT));
      }};
  for (bool list : {false, true}) {
    err.text.clear();
    RunSettings s = on_threads(1);
    s.list = list;
    // Calls run_session directly, so this failing factory replaces the recording one.
    EXPECT_EQ(detail::run_session(s, registry, env, io).status, 101);
    // A listing and a run report the same error before anything runs.
    EXPECT_EQ(err.text,
              "error: io error when listing tests: Os { code: 2, kind: NotFound, message: \"No such "
              "file or directory\" }\n");
  }
  // No body ran in either round.
  EXPECT_EQ(g_runs, 0);
}

TEST_F(Session, NothingSelectedIsASuccess) {
  RunSettings s = on_threads(1);
  s.filters = {"no such case"};
  const CaseDescriptor registry[] = {test_case("a", fails)};
  // A filter matching nothing selects no case, so the failing body never runs and the run succeeds
  // with its one case filtered out.
  EXPECT_EQ(run(s, registry).status, 0);
  EXPECT_EQ(rec.events, (Events{"run start 0", "end passed=0 failed=0 ignored=0 filtered=1"}));
}

// The entry behind test_main, with the real command line and report.
TEST(Run, ReadsTheArgumentsAndWritesTheReport) {
  (void)detail::claim_backtrace_note();
  const CaseDescriptor registry[] = {test_case("mod::a", passes), ignored(test_case("mod::b", passes))};
  const MapEnvironment env;
  StringOutput out;
  const std::vector<std::string> list_args = {"prog", "--list", "--include-ignored"};
  // detail::run takes the whole argument list, program name first.
  EXPECT_EQ(detail::run(list_args, registry, env, out), 0);
  // With ignored cases included, the listing shows both cases as tests, then a blank line and the
  // count.
  EXPECT_EQ(out.text, "mod::a: test\nmod::b: test\n\n2 tests, 0 benchmarks\n");

  out.text.clear();
  // Quiet output with the "mod::" filter: one dot for the passed case and an i for the ignored
  // one.
  const std::vector<std::string> run_args = {"prog", "--test-threads", "1", "-q", "mod::"};
  EXPECT_EQ(detail::run(run_args, registry, env, out), 0);
  // Only the prefix is compared, because the run's time ends the line.
  EXPECT_TRUE(out.text.starts_with("\nrunning 2 tests\n.i\ntest result: ok. 1 passed; 0 failed; 1 ignored; "
                                   "0 measured; 0 filtered out; finished in "))
      << out.text;
}

}  // namespace
}  // namespace case_runner
