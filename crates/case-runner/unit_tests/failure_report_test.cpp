/*
 * Checks how a failure report is built and handed out: the frame text around a message, the pieces
 * that write_failure_report passes to its sink, how the backtrace variable's value picks a style,
 * the thread name shown in a report, and how names are cut for the operating system. The backtrace
 * style is process-wide, so each test that changes it sets it back to Off. The one-time note is
 * process-wide too: in-process tests claim it first so their reports leave it out. The checks that
 * need a fresh claim run as scenarios in child processes.
 */
#include "execution/failure_report.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "case_runner/assert.hpp"
#include "child_process.hpp"
#include "execution/thread_identity.hpp"

namespace case_runner::detail {
namespace {

// Added after the frame when the last argument of failure_report_text is true, as the second check
// in Frame shows.
const char kNote[] = "note: run with `WRENFALLOW_BACKTRACE=1` environment variable to display a backtrace\n";

// The frame starts with an empty line and gives the thread name, the id in parentheses, and the
// site as path:line:column. The message follows unchanged, inner line feeds included, with one
// line feed after it.
TEST(FailureReportText, Frame) {
  const FailureSite site{"crates/x/tests/a", 14, 4};
  EXPECT_EQ(failure_report_text("main", 4242, "boom", site, false),
            "\nthread 'main' (4242) panicked at crates/x/tests/a:14:4:\nboom\n");
  EXPECT_EQ(failure_report_text("common::tests::lookup", 7, "line1\nline2", site, true),
            std::string("\nthread 'common::tests::lookup' (7) panicked at crates/x/tests/a:14:4:\n"
                        "line1\nline2\n") +
                kNote);
}

// Collects the pieces a report is written in.
std::vector<std::string> pieces_of_report(std::string_view message, const FailureSite& site) {
  // Each call of the sink adds one element, so the vector's size is the number of pieces and keeps
  // their order.
  std::vector<std::string> pieces;
  write_failure_report(message, site, [&](std::string_view p) { pieces.emplace_back(p); });
  return pieces;
}

// Claiming the note first means no report here carries it, so the expected text is built with
// false as the last argument.
TEST(WriteFailureReport, OnePieceAtAnyLength) {
  (void)claim_backtrace_note();
  const FailureSite site{"f", 1, 2};
  // The frame around the message is 33 bytes plus the thread id here; try
  // messages either side of the 512-byte buffer and far beyond it.
  for (std::size_t length : {0u, 400u, 460u, 470u, 480u, 511u, 512u, 4096u}) {
    const std::string message(length, 'm');
    const auto pieces = pieces_of_report(message, site);
    // One piece at every length, 4096 included, shows that the text is handed over whole rather
    // than in buffer-sized parts.
    ASSERT_EQ(pieces.size(), 1u) << length;
    // The test runs on the main thread, so the frame must show "main" and that thread's kernel id
    // from gettid.
    EXPECT_EQ(pieces[0], failure_report_text("main", gettid(), message, site, false)) << length;
  }
}

// With a backtrace style other than Off, the frame stays the first piece and the backtrace comes
// as a second piece.
TEST(WriteFailureReport, BacktraceFollowsAsSecondPiece) {
  (void)claim_backtrace_note();
  for (BacktraceStyle style : {BacktraceStyle::Short, BacktraceStyle::Full}) {
    set_backtrace_style(style);
    const auto pieces = pieces_of_report("boom", {"f", 1, 2});
    // Set back before the ASSERT below, so an early return from a failed check cannot leave a
    // backtrace style on for later tests.
    set_backtrace_style(BacktraceStyle::Off);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], failure_report_text("main", gettid(), "boom", {"f", 1, 2}, false));
    EXPECT_TRUE(pieces[1].starts_with("stack backtrace:\n")) << pieces[1];
    // Only Short adds the line saying some details are omitted; Full does not.
    EXPECT_EQ(pieces[1].find("note: some details are omitted") != std::string::npos,
              style == BacktraceStyle::Short)
        << pieces[1];
  }
}

// Unset and exactly "0" give Off, and exactly "full" gives Full. Every other value, including
// empty, "FULL" and "00", gives Short, so the comparison is exact and case-sensitive.
TEST(BacktraceStyleFrom, VariableValues) {
  EXPECT_EQ(backtrace_style_from(std::nullopt), BacktraceStyle::Off);
  EXPECT_EQ(backtrace_style_from("0"), BacktraceStyle::Off);
  EXPECT_EQ(backtrace_style_from("full"), BacktraceStyle::Full);
  EXPECT_EQ(backtrace_style_from("1"), BacktraceStyle::Short);
  EXPECT_EQ(backtrace_style_from(""), BacktraceStyle::Short);
  EXPECT_EQ(backtrace_style_from("FULL"), BacktraceStyle::Short);
  EXPECT_EQ(backtrace_style_from("00"), BacktraceStyle::Short);
}

// The main thread shows as "main", and another thread with no scope as "<unnamed>". A
// CaseNameScope replaces the name while it lives, and scopes nest: leaving the inner one brings
// back the outer name.
TEST(ThreadDisplayName, MainUnnamedAndCaseThreads) {
  EXPECT_EQ(current_thread_display_name(), "main");
  std::string on_other_thread;
  std::thread([&] { on_other_thread = current_thread_display_name(); }).join();
  EXPECT_EQ(on_other_thread, "<unnamed>");
  {
    CaseNameScope outer("suite::outer_case");
    EXPECT_EQ(current_thread_display_name(), "suite::outer_case");
    {
      CaseNameScope inner("inner");
      EXPECT_EQ(current_thread_display_name(), "inner");
    }
    EXPECT_EQ(current_thread_display_name(), "suite::outer_case");
  }
  EXPECT_EQ(current_thread_display_name(), "main");
}

// The kept prefix is at most 15 bytes and never ends inside a multi-byte UTF-8 character.
TEST(OsThreadName, LongestPrefixWithinFifteenBytes) {
  struct Row {
    std::string_view name, prefix;
  };
  const Row rows[] = {
      {"short", "short"},
      {"exactly_15_byte", "exactly_15_byte"},
      {"sixteen_bytes_xx", "sixteen_bytes_x"},
      {"common::motion_command_names::tests::lookup", "common::motion_"},
      // "é" is two bytes at offsets 14 and 15: it cannot be cut in half.
      {"abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"},
      // A four-byte character at offsets 13..16.
      {"abcdefghijklm\xF0\x9F\x98\x80", "abcdefghijklm"},
  };
  for (const Row& row : rows) EXPECT_EQ(os_thread_name_prefix(row.name), row.prefix) << row.name;

  // Sixteen bytes hold the 15 name bytes plus the terminating NUL that pthread_getname_np writes.
  std::string seen(16, '\0');
  // The name is set on a short-lived thread so the main thread's own name is not changed.
  std::thread([&] {
    set_os_thread_name("common::motion_command_names");
    pthread_getname_np(pthread_self(), seen.data(), seen.size());
  }).join();
  // Cuts at the first NUL to get just the name that was stored.
  EXPECT_EQ(seen.substr(0, seen.find('\0')), "common::motion_");
}

// ---- Once per process: run in child processes ------------------------------

void eight_threads_fail_at_once() {
  // All eight threads report at once. The sink writes one "N" for each piece holding the note, so
  // the child's stdout counts how many reports carried it.
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      write_failure_report("boom", {"f", 1, 2}, [](std::string_view p) {
        if (p.find("note: run with") != std::string_view::npos) (void)write(STDOUT_FILENO, "N", 1);
      });
    });
  }
  for (auto& t : threads) t.join();
}

// The first report in this child uses the Short style, so the note has not been claimed yet when a
// backtrace is shown.
void note_off_when_backtrace_is_asked_for() {
  set_backtrace_style(BacktraceStyle::Short);
  write_failure_report("first", {"f", 1, 2}, [](std::string_view p) {
    (void)write(STDOUT_FILENO, p.data(), p.size());
  });
}

// The names here are the ones run_scenario passes to a child process.
const testing::Scenario kScenarios[] = {
    {"eight_threads_fail_at_once", eight_threads_fail_at_once},
    {"note_off_when_backtrace_is_asked_for", note_off_when_backtrace_is_asked_for},
};
// Initialising this constant calls run_requested_scenario with the table during static
// initialisation, before any test body runs.
const bool kScenarioHook = testing::run_requested_scenario(kScenarios);

TEST(BacktraceNote, ExactlyOneOfManyConcurrentReportsCarriesIt) {
  const auto child = testing::run_scenario("eight_threads_fail_at_once");
  EXPECT_EQ(child.exit_status, 0) << child.err;
  // Exactly one "N": of eight reports racing for the note, only one carries it.
  EXPECT_EQ(child.out, "N");
}

TEST(BacktraceNote, NotGivenWhenABacktraceIsShown) {
  const auto child = testing::run_scenario("note_off_when_backtrace_is_asked_for");
  EXPECT_EQ(child.exit_status, 0) << child.err;
  EXPECT_EQ(child.out.find("note: run with"), std::string::npos) << child.out;
  // The backtrace is in the output and the note is not.
  EXPECT_NE(child.out.find("stack backtrace:\n"), std::string::npos) << child.out;
}

}  // namespace
}  // namespace case_runner::detail
