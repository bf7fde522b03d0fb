// The runner as a program sees it: exit statuses, what reaches standard
// output and standard error, and the endings that abort the process. Each
// scenario runs test_main in a child process.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "case_fixtures.hpp"
#include "case_runner/assert.hpp"
#include "case_runner/output.hpp"
#include "case_runner/runner.hpp"
#include "child_process.hpp"

namespace case_runner {
namespace {

using testing::run_scenario;
using testing::test_case;

// The status a scenario exits with when test_main returned to it.
constexpr int kReturned = 7;

// Expected only at the end of the first failure report in a process, as the failing-cases test
// below shows.
const char kNote[] =
    "note: run with `WRENFALLOW_BACKTRACE=1` environment variable to display a backtrace\n";
// Expected on stderr when standard output is closed, in listing and in running mode alike.
const char kBrokenPipe[] =
    "error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }\n";

// Replaces what changes from run to run: thread ids, line:column of checks,
// elapsed times.
std::string normalized(const std::string& text) {
  // For example, thread 'a_fails' (4242) becomes thread 'a_fails' (TID).
  std::string s = std::regex_replace(text, std::regex(R"(thread '([^'\n]*)' \(\d+\))"), "thread '$1' (TID)");
  // Only the line and column after the path are replaced, so the path itself is still compared.
  s = std::regex_replace(s, std::regex(R"(panicked at ([^:\n]+):\d+:\d+:)"), "panicked at $1:L:C:");
  // Only the two-decimal form, such as "finished in 0.05s", matches.
  return std::regex_replace(s, std::regex(R"(finished in \d+\.\d\ds)"), "finished in T");
}

// ---- Case bodies ------------------------------------------------------------

void passes() {}
void prints_then_passes() { println("hello from a passing case"); }
// The failure report lands in the same captured block, after the printed line.
void prints_then_fails() {
  println("sweep line");
  fail("first failure");
}
void fails_again() { fail("second failure"); }

// Volatile, and never equal to any depth the recursion reaches, so the compiler must keep testing
// it and cannot prove the recursion ends.
volatile int g_never = -1;
int recurse(int depth) {  // NOLINT(misc-no-recursion): overflows the stack on purpose
  // Each frame holds a volatile 4096-byte array, so the stack runs out after few frames. Adding
  // pad[0] after the call keeps the call from being a tail call.
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  if (depth == g_never) return pad[0];
  return recurse(depth + 1) + pad[0];
}
// The printed line is expected on stdout before the abort message appears on stderr.
void overflows_its_stack() {
  println("before overflow");
  (void)recurse(0);
}

// The destructor fails and is declared noexcept(false) so that the failure may leave it. Run while
// the first failure in fails_twice unwinds, it produces the abort tested at the end.
struct FailsWhileUnwinding {
  FailsWhileUnwinding() = default;
  FailsWhileUnwinding(const FailsWhileUnwinding&) = delete;
  FailsWhileUnwinding& operator=(const FailsWhileUnwinding&) = delete;
  ~FailsWhileUnwinding() noexcept(false) { fail("second failure while unwinding"); }
};
void fails_twice() {
  FailsWhileUnwinding guard;
  fail("first failure");
}

void fails_inside_noexcept_function() {
  // The failure inside a noexcept lambda cannot leave it, which the test below expects to end in
  // SIGABRT.
  []() noexcept { fail("inside noexcept"); }();
}

// Passes only when both cases of the pair run at the same time.
std::atomic<int> g_arrived{0};
// Each copy increments the counter, then polls every millisecond for up to 10000 rounds, about ten
// seconds, until both have arrived. Run one at a time, the first copy waits out the loop and
// fails.
void meets_the_other_case() {
  ++g_arrived;
  for (int i = 0; i < 10000 && g_arrived.load() < 2; ++i) usleep(1000);
  assert_eq(g_arrived.load(), 2, "the other case never ran alongside");
}

// Runs far longer than any test waits, unless the process ends first.
void runs_for_half_a_minute() { std::this_thread::sleep_for(std::chrono::seconds(30)); }

void prints_inside() { println("inside"); }
void prints_to_stderr_then_fails() {
  eprintln("to stderr");
  fail("loud failure");
}

// pthread_getattr_np is a GNU extension that reads the calling thread's attributes. The check
// wants exactly 2 MiB.
void has_the_default_stack() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  assert_eq(size, std::size_t{2} * 1024 * 1024, "stack size of a case thread");
}

// ---- Scenarios ------------------------------------------------------------------

const CaseDescriptor kPassing[] = {test_case("alpha", passes), test_case("beta", prints_then_passes)};
// The names sort in run order, so a_fails, b_passes and c_fails appear in that order both as lines
// and in the failure list.
const CaseDescriptor kFailing[] = {test_case("a_fails", prints_then_fails),
                                   test_case("b_passes", passes), test_case("c_fails", fails_again)};
const CaseDescriptor kOverflow[] = {test_case("deep", overflows_its_stack)};
// The second case runs on the stack the first one left behind.
const CaseDescriptor kOverflowOnARecycledStack[] = {test_case("alpha", passes),
                                                    test_case("deep", overflows_its_stack)};
const CaseDescriptor kTwice[] = {test_case("unwinding", fails_twice)};
const CaseDescriptor kNoexcept[] = {test_case("must_not_throw", fails_inside_noexcept_function)};
const CaseDescriptor kPair[] = {test_case("left", meets_the_other_case),
                                test_case("right", meets_the_other_case)};
// With fail-fast, the second case is still sleeping when the first one fails.
const CaseDescriptor kFailFast[] = {test_case("fails_at_once", fails_again),
                                    test_case("keeps_running", runs_for_half_a_minute)};
const CaseDescriptor kLoud[] = {test_case("loud", prints_inside),
                                test_case("loud_fail", prints_to_stderr_then_fails)};
const CaseDescriptor kStack[] = {test_case("stack", has_the_default_stack)};

// Registry refers to one of the static arrays above, so each instantiation binds a scenario to its
// cases at compile time.
template <const auto& Registry>
void run_main() {
  test_main(Registry);
  // Exiting with kReturned tells the parent that test_main came back, rather than ending the
  // process with 101 or an abort.
  std::exit(kReturned);  // NOLINT(concurrency-mt-unsafe): test_main returned, no case runs
}

// Calls no test_main. It returns normally, and the test below expects status 0, not kReturned,
// with the text printed straight to the process's stdout.
void print_outside_any_case() {
  spawn_capturing_thread([] { print("from a thread outside any case\n"); }).join();
}

// Each name here is what run_scenario is given to pick the function the child runs.
const testing::Scenario kScenarios[] = {
    {"passing", run_main<kPassing>},   {"failing", run_main<kFailing>},
    {"overflow", run_main<kOverflow>}, {"overflow_later", run_main<kOverflowOnARecycledStack>},
    {"twice", run_main<kTwice>},
    {"loud", run_main<kLoud>},         {"stack", run_main<kStack>},
    {"noexcept", run_main<kNoexcept>}, {"pair", run_main<kPair>},
    {"fail_fast", run_main<kFailFast>}, {"outside", print_outside_any_case},
};
// Evaluated during static initialisation, so the call happens before any test in this file runs.
const bool kScenarioHook = testing::run_requested_scenario(kScenarios);

// ---- Tests ------------------------------------------------------------------------

TEST(TestMain, ReturnsAfterARunWithoutFailures) {
  // One thread keeps the case order fixed in the expected text.
  const auto child = run_scenario("passing", {"--test-threads=1"});
  EXPECT_EQ(child.exit_status, kReturned);
  EXPECT_EQ(normalized(child.out),
            "\nrunning 2 tests\ntest alpha ... ok\ntest beta ... ok\n\n"
            "test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");
  EXPECT_EQ(child.err, "");
}

TEST(TestMain, FailedCasesEndTheProcessWith101AndOnlyTheFirstReportHasTheNote) {
  const auto child = run_scenario("failing", {"--test-threads=1"});
  EXPECT_EQ(child.exit_status, 101);
  // The path is this file, which holds the failing cases. normalized replaces only the line and
  // column.
  const std::string at = "panicked at crates/case-runner/unit_tests/process_test.cpp:L:C:\n";
  // Only a_fails carries the note. Each report starts with a blank line after the captured text.
  EXPECT_EQ(normalized(child.out),
            "\nrunning 3 tests\ntest a_fails ... FAILED\ntest b_passes ... ok\ntest c_fails ... FAILED\n"
            "\nfailures:\n\n"
            "---- a_fails stdout ----\nsweep line\n\nthread 'a_fails' (TID) " + at + "first failure\n" +
                kNote + "\n"
            "---- c_fails stdout ----\n\nthread 'c_fails' (TID) " + at + "second failure\n\n"
            "\nfailures:\n    a_fails\n    c_fails\n"
            "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");
  EXPECT_EQ(child.err, "");
}

TEST(TestMain, RejectedCommandLine) {
  const auto child = run_scenario("passing", {"--frobnicate"});
  EXPECT_EQ(child.exit_status, 101);
  EXPECT_EQ(child.err, "error: Unrecognized option: 'frobnicate'\n");
  EXPECT_EQ(child.out, "");
}

TEST(TestMain, HelpReturnsWithoutExaminingValues) {
  // --color=purple is not an accepted value, yet help returns before it is examined.
  const auto child = run_scenario("passing", {"--help", "--color=purple"});
  EXPECT_EQ(child.exit_status, kReturned);
  EXPECT_TRUE(child.out.starts_with("Usage: /proc/self/exe [OPTIONS] [FILTERS...]\n\nOptions:\n"))
      << child.out;
  EXPECT_EQ(child.err, "");
}

TEST(TestMain, ClosedStandardOutputIsAnIoError) {
  for (const char* mode : {"--list", "--test-threads=1"}) {
    // Both a listing and a run end with status 101 and the same message, which names listing even
    // for a run.
    const auto child = run_scenario("passing", {mode}, {}, /*close_stdout=*/true);
    EXPECT_EQ(child.exit_status, 101) << mode;
    EXPECT_EQ(child.err, kBrokenPipe) << mode;
  }
}

TEST(TestMain, UnusableThreadCountVariableIsAFailureOfTheMainThread) {
  // Zero threads fails only when cases would run. The report is a failure of thread main on
  // stderr, and nothing reaches stdout.
  const auto child = run_scenario("passing", {}, {{"WRENFALLOW_TEST_THREADS", "0"}});
  EXPECT_EQ(child.exit_status, 101);
  EXPECT_EQ(child.out, "");
  EXPECT_EQ(normalized(child.err),
            std::string("\nthread 'main' (TID) panicked at crates/case-runner/src/run_session.cpp:L:C:\n"
                        "WRENFALLOW_TEST_THREADS is `0`, should be a positive integer.\n") +
                kNote);

  // The listing does not fail on this variable, so it returns normally.
  const auto listing = run_scenario("passing", {"--list"}, {{"WRENFALLOW_TEST_THREADS", "0"}});
  EXPECT_EQ(listing.exit_status, kReturned);
  EXPECT_EQ(listing.out, "alpha: test\nbeta: test\n\n2 tests, 0 benchmarks\n");
}

TEST(TestMain, LogFileWarningAndLog) {
  // mkdtemp fills in the XXXXXX in place, leaving the created directory's path in dir_template for
  // the cleanup at the end.
  char dir_template[] = "/tmp/case_runner_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string log = std::string(dir_template) + "/run.log";
  const auto child = run_scenario("passing", {"--logfile", log, "--test-threads=1"});
  EXPECT_EQ(child.exit_status, kReturned);
  // The warning has no trailing newline in the expected text.
  EXPECT_EQ(child.err, "warning: `--logfile` is deprecated");
  EXPECT_TRUE(child.out.starts_with("\nrunning 2 tests\n")) << child.out;
  std::ifstream in(log);
  std::stringstream logged;
  logged << in.rdbuf();
  // The log holds one line per case: the verdict, then the name.
  EXPECT_EQ(logged.str(), "ok alpha\nok beta\n");
  (void)std::remove(log.c_str());
  rmdir(dir_template);
}

TEST(TestMain, BenchAloneReportsEveryCaseIgnored) {
  // --bench runs no case of the failing set, so every case is ignored and the process returns.
  const auto child = run_scenario("failing", {"--bench", "--test-threads=1"});
  EXPECT_EQ(child.exit_status, kReturned);
  EXPECT_EQ(normalized(child.out),
            "\nrunning 3 tests\ntest a_fails ... ignored\ntest b_passes ... ignored\n"
            "test c_fails ... ignored\n\n"
            "test result: ok. 0 passed; 0 failed; 3 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");
}

TEST(TestMain, ThreadCountWithAPlusSignRunsTwoCasesAtOnce) {
  // The pair passes only if two cases overlap, so "+2" must count as 2.
  const auto child = run_scenario("pair", {"--test-threads=+2"});
  EXPECT_EQ(child.exit_status, kReturned) << child.out << child.err;
}

TEST(TestMain, ExitStatusBySelection) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string summary;
  };
  // "--exact a_fail" matches no name, since the names end in "_fails", so all three are filtered
  // out. --ignored selects only ignored cases, and there are none. --include-ignored with --skip
  // c_ runs a_fails and b_passes, and the one failure makes the status 101.
  const Row rows[] = {
      {{"--exact", "a_fail"}, kReturned, "0 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out"},
      {{"--ignored"}, kReturned, "0 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out"},
      {{"--exact", "b_passes"}, kReturned, "1 passed; 0 failed; 0 ignored; 0 measured; 2 filtered out"},
      {{"--include-ignored", "--skip", "c_"}, 101, "1 passed; 1 failed; 0 ignored; 0 measured; 1 filtered out"},
  };
  for (const Row& row : rows) {
    const auto child = run_scenario("failing", row.args);
    EXPECT_EQ(child.exit_status, row.status) << row.args[0];
    EXPECT_NE(child.out.find(row.summary), std::string::npos) << child.out;
  }
}

TEST(TestMain, FailFastInParallelEndsWithoutWaitingForRunningCases) {
  // --fail-fast is given with -Z unstable-options and the unstable variable set.
  const auto child = run_scenario("fail_fast", {"-Z", "unstable-options", "--fail-fast", "--test-threads=2"},
                                  {{"WRENFALLOW_TEST_UNSTABLE", "1"}});
  EXPECT_EQ(child.exit_status, 101);
  // keeps_running never gets a line and is not counted in the summary, and the process ends
  // without waiting out its 30 seconds.
  EXPECT_EQ(normalized(child.out),
            "\nrunning 2 tests\ntest fails_at_once ... FAILED\n"
            "\nfailures:\n\n---- fails_at_once stdout ----\n\nthread 'fails_at_once' (TID) panicked at "
            "crates/case-runner/unit_tests/process_test.cpp:L:C:\nsecond failure\n" + std::string(kNote) +
            "\n\nfailures:\n    fails_at_once\n"
            "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");
}

TEST(TestMain, CaseThreadsHaveTheDefaultStackSize) {
  const auto child = run_scenario("stack", {"--test-threads=1"});
  EXPECT_EQ(child.exit_status, kReturned) << child.out;
}

TEST(TestMain, CaptureOffSendsCaseOutputStraightToTheStreams) {
  // Three ways to turn capture off: both spellings of the option, and the environment variable.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::pair<std::string, std::string>>>>
      ways = {{{"--nocapture", "--test-threads=1"}, {}},
              {{"--no-capture", "--test-threads=1"}, {}},
              {{"--test-threads=1"}, {{"WRENFALLOW_TEST_NOCAPTURE", "1"}}}};
  for (const auto& [args, env] : ways) {
    const auto child = run_scenario("loud", args, env);
    EXPECT_EQ(child.exit_status, 101);
    // Printed text lands between the case name and its verdict. The failure report goes to stderr,
    // so the failures section has no blocks.
    EXPECT_EQ(normalized(child.out),
              "\nrunning 2 tests\ntest loud ... inside\nok\ntest loud_fail ... FAILED\n"
              "\nfailures:\n\nfailures:\n    loud_fail\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in T\n\n");
    EXPECT_EQ(normalized(child.err),
              std::string("to stderr\n\nthread 'loud_fail' (TID) panicked at "
                          "crates/case-runner/unit_tests/process_test.cpp:L:C:\nloud failure\n") +
                  kNote);
  }
}

TEST(TestMain, ThreadStartedOutsideACasePrintsToTheProcess) {
  const auto child = run_scenario("outside");
  EXPECT_EQ(child.exit_status, 0);
  EXPECT_EQ(child.out, "from a thread outside any case\n");
}

// ---- Endings by abort -------------------------------------------------------------

TEST(TestMain, StackOverflowAbortsAfterTheCapturedOutput) {
  struct Row {
    const char* scenario;
    const char* out;
  };
  const Row rows[] = {
      {"overflow", "\nrunning 1 test\ntest deep ... before overflow\n"},
      {"overflow_later", "\nrunning 2 tests\ntest alpha ... ok\ntest deep ... before overflow\n"},
  };
  for (const Row& row : rows) {
    // Sanitizer builds would report the overflow themselves; leave the signal
    // to the runner so its handler is what is tested.
    const auto child = run_scenario(row.scenario, {"--test-threads=1"},
                                    {{"ASAN_OPTIONS", "handle_segv=0"}, {"TSAN_OPTIONS", "handle_segv=0"}});
    // SIGABRT, not SIGSEGV: the runner's handler reports the overflow and aborts.
    EXPECT_EQ(child.signal, SIGABRT) << row.scenario;
    // The captured output is on stdout before the abort, also for the case run on the stack left
    // by the earlier case.
    EXPECT_EQ(child.out, row.out) << row.scenario;
    EXPECT_EQ(normalized(child.err),
              "\nthread 'deep' (TID) overflowed its stack\n"
              "fatal error: the process cannot go on and is aborted\n")
        << row.scenario;
  }
}

TEST(TestMain, FailureWhileAFailureUnwindsAborts) {
  const auto child = run_scenario("twice", {"--test-threads=1"});
  EXPECT_EQ(child.signal, SIGABRT);
  const std::string at = "panicked at crates/case-runner/unit_tests/process_test.cpp:L:C:\n";
  // The first failure's report follows the case's line on stdout. The second, from the destructor,
  // goes to stderr with the abort message.
  EXPECT_EQ(normalized(child.out),
            "\nrunning 1 test\ntest unwinding ... \nthread 'unwinding' (TID) " + at + "first failure\n" +
                kNote);
  EXPECT_EQ(normalized(child.err),
            "\nthread 'unwinding' (TID) " + at + "second failure while unwinding\n"
            "\nthread 'unwinding' (TID) failed while another failure was being handled\n"
            "fatal error: the process cannot go on and is aborted\n");
}

TEST(TestMain, FailureInAFunctionThatMustNotThrowAborts) {
  const auto child = run_scenario("noexcept", {"--test-threads=1"});
  EXPECT_EQ(child.signal, SIGABRT);
  EXPECT_EQ(normalized(child.out),
            std::string("\nrunning 1 test\ntest must_not_throw ... \nthread 'must_not_throw' (TID) "
                        "panicked at crates/case-runner/unit_tests/process_test.cpp:L:C:\n"
                        "inside noexcept\n") +
                kNote);
  // Here the failure is reported twice: as an ordinary report on stdout, then on stderr as one
  // that cannot be handled, before the abort.
  EXPECT_EQ(normalized(child.err),
            "\nthread 'must_not_throw' (TID) failed where the failure cannot be handled: inside "
            "noexcept\nfatal error: the process cannot go on and is aborted\n");
}

}  // namespace
}  // namespace case_runner
