// The pretty run report and listing, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "report_test_support.hpp"
#include "reports/pretty_report.hpp"

namespace case_runner {
namespace {

using namespace report_testing;
using namespace std::string_literals;

// In the sorted name lists of the successes and failures sections, this name, starting with
// "all_", comes before the three "common::" names.
const std::string kSweepName = "all_retail_dual_did_mappers_parse";
const std::string kClassifyName = "common::motion_command_names::tests::classify_known_commands";
const std::string kLookupName = "common::motion_command_names::tests::lookup_known_commands";
const std::string kTableName =
    "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search";

// A failure report as the sweep's capture buffer holds it after its own line.
const std::string kSweepOutput =
    "found 3 DualDidMapper records\n"
    "\n"
    "thread 'all_retail_dual_did_mappers_parse' (4242) panicked at "
    "crates/wrenfallow-dat/tests/dual_did_mapper_parity:40:9:\n"
    "assertion `left == right` failed: record 0x25000001\n"
    "  left: 3\n"
    " right: 4\n"
    "note: run with `WRENFALLOW_BACKTRACE=1` environment variable to display a backtrace\n";

// A multi-threaded style for a terminal of `colours` colours.
TextReportStyle coloured_style(int colours) {
  TextReportStyle style;
  style.painter = Painter::for_terminal(colours);
  // Multi-threaded, so each verdict line is written whole when its result arrives rather than
  // split around the running case.
  style.multi_threaded = true;
  return style;
}

// Bundles the output sink, the pretty report writing into it and the driver feeding that report.
// Member order matters: output is declared before report, so it already exists when report_for
// receives it, and report comes before run, which dereferences it. Destruction runs in reverse, so
// the driver goes first.
struct PrettyRun {
  // The 4 given to the driver is the case total. Each test's expected filtered-out count is that
  // total minus the count passed to start, so start(3) gives 1 filtered out and start(0) gives 4.
  explicit PrettyRun(bool multi_threaded, const RunSettings& settings = settings_for(OutputFormat::Pretty))
      : report(report_for(settings, output, multi_threaded)), run(*report, 4) {}
  // Collects everything the report writes, for comparison as one string.
  StringOutput output;
  std::unique_ptr<RunReport> report;
  RunDriver run;
};

TEST(PrettyReport, ParallelRunShowsResultsInCompletionOrder) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(4);
  for (const CaseDescriptor& c : kProgramCases) r.run.case_start(c);
  // A multi-threaded report writes nothing at case_start, so these calls leave no trace in the
  // expected text.
  r.run.result(kLookup, passed());
  // Results arrive in an order that differs from kProgramCases, and the expected lines follow the
  // results, not the case list.
  r.run.result(kSweep, passed());
  r.run.result(kTableOrder, passed());
  r.run.result(kClassify, passed());
  // Elapsed time is printed with two decimals, so 0.0512 seconds becomes 0.05s.
  r.run.end(Seconds(0.0512));
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            "test " +
                kLookupName +
                " ... ok\n"
                "test " +
                kSweepName +
                " ... ok\n"
                "test " +
                kTableName +
                " ... ok\n"
                "test " +
                kClassifyName +
                " ... ok\n"
                "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                "finished in 0.05s\n\n");
}

TEST(PrettyReport, SequentialRunWritesEachLineBeforeAndAfterTheCase) {
  PrettyRun r(/*multi_threaded=*/false);
  r.run.start(4);
  r.run.case_start(kSweep);
  // Sequential mode writes the name and the ellipsis as soon as the case starts, and the result
  // finishes the same line with the verdict.
  EXPECT_EQ(r.output.text, "\nrunning 4 tests\ntest " + kSweepName + " ... ");
  r.run.result(kSweep, passed());
  // run_one covers the remaining three cases, each written in kProgramCases order.
  for (const CaseDescriptor& c : std::span(kProgramCases).subspan(1)) r.run.run_one(c, passed());
  // 1.234 seconds rounds to 1.23s.
  r.run.end(Seconds(1.234));
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            "test " +
                kSweepName +
                " ... ok\n"
                "test " +
                kClassifyName +
                " ... ok\n"
                "test " +
                kLookupName +
                " ... ok\n"
                "test " +
                kTableName +
                " ... ok\n"
                "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                "finished in 1.23s\n\n");
}

TEST(PrettyReport, FailedCaseShowsItsCapturedOutputInTheFailuresSection) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(4);
  // Without show_output, the captured text of a passing case is dropped, so the failures section
  // holds only the sweep block.
  r.run.result(kClassify, passed(), "output of a passed case is not shown\n");
  r.run.result(kSweep, failed(), kSweepOutput);
  r.run.result(kLookup, passed());
  r.run.result(kTableOrder, passed());
  // end() without a time gives the 0.05s seen in every expected text that follows.
  r.run.end();
  // The first failures header opens the captured-output blocks, each "---- name stdout ----" then
  // the text and one more newline. The second header opens the name list, indented by four spaces.
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            "test " +
                kClassifyName +
                " ... ok\n"
                "test " +
                kSweepName +
                " ... FAILED\n"
                "test " +
                kLookupName +
                " ... ok\n"
                "test " +
                kTableName +
                " ... ok\n"
                "\nfailures:\n"
                "\n---- " +
                kSweepName + " stdout ----\n" + kSweepOutput +
                "\n"
                "\nfailures:\n"
                "    " +
                kSweepName +
                "\n"
                "\ntest result: FAILED. 3 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
                "finished in 0.05s\n\n");
}

TEST(PrettyReport, FailuresWithoutOutputListOnlyTheirSortedNames) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(3);
  // Neither failure has captured output, so the first failures header is followed directly by the
  // second.
  r.run.result(kTableOrder, failed());
  r.run.result(kLookup, passed());
  r.run.result(kClassify, failed());
  r.run.end();
  // The name list is sorted, so classify comes before table although it failed later.
  EXPECT_EQ(r.output.text,
            "\nrunning 3 tests\n"
            "test " +
                kTableName +
                " ... FAILED\n"
                "test " +
                kLookupName +
                " ... ok\n"
                "test " +
                kClassifyName +
                " ... FAILED\n"
                "\nfailures:\n"
                "\nfailures:\n"
                "    " +
                kClassifyName +
                "\n"
                "    " +
                kTableName +
                "\n"
                "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 1 filtered out; "
                "finished in 0.05s\n\n");
}

// With nothing selected, only the banner and the summary are written. The verdict is still ok,
// with all four cases filtered out.
TEST(PrettyReport, RunSelectingNothing) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(0);
  // 0.0004 seconds prints as 0.00s.
  r.run.end(Seconds(0.0004));
  EXPECT_EQ(r.output.text,
            "\nrunning 0 tests\n"
            "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 4 filtered out; "
            "finished in 0.00s\n\n");
}

TEST(PrettyReport, OneSelectedCaseAndAShuffleSeed) {
  PrettyRun r(/*multi_threaded=*/false);
  // The seed is the largest unsigned 64-bit value. It is printed in full after the singular "1
  // test".
  r.run.start(1, 18446744073709551615u);
  r.run.run_one(kLookup, passed());
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"
            "test " +
                kLookupName +
                " ... ok\n"
                "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
                "finished in 0.05s\n\n");
}

// With show_output, the successes section takes the shape of the failures one. It has blocks only
// for cases that captured text, in completion order, then every passed case sorted by name.
TEST(PrettyReport, ShowOutputAddsTheSuccessesSection) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.show_output = true;
  PrettyRun r(/*multi_threaded=*/true, settings);
  r.run.start(4);
  r.run.result(kTableOrder, passed());
  r.run.result(kSweep, passed(), "checked 2 records, 9 entries\n");
  r.run.result(kLookup, passed());
  // This text has no trailing newline. The newline added after each block ends the line here,
  // while the sweep block above gets a blank line after its own newline.
  r.run.result(kClassify, passed(), "no newline at the end");
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            "test " +
                kTableName +
                " ... ok\n"
                "test " +
                kSweepName +
                " ... ok\n"
                "test " +
                kLookupName +
                " ... ok\n"
                "test " +
                kClassifyName +
                " ... ok\n"
                "\nsuccesses:\n"
                "\n---- " +
                kSweepName +
                " stdout ----\nchecked 2 records, 9 entries\n\n"
                "---- " +
                kClassifyName +
                " stdout ----\nno newline at the end\n"
                "\nsuccesses:\n"
                "    " +
                kSweepName +
                "\n"
                "    " +
                kClassifyName +
                "\n"
                "    " +
                kLookupName +
                "\n"
                "    " +
                kTableName +
                "\n"
                "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
                "finished in 0.05s\n\n");
}

// show_output writes both successes headers even when no case passed, with nothing between them.
TEST(PrettyReport, ShowOutputWithNothingPassedStillWritesTheEmptySection) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.show_output = true;
  PrettyRun r(/*multi_threaded=*/true, settings);
  r.run.start(0);
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 0 tests\n"
            "\nsuccesses:\n"
            "\nsuccesses:\n"
            "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 4 filtered out; "
            "finished in 0.05s\n\n");
}

TEST(PrettyReport, BenchAloneReportsEveryCaseIgnored) {
  PrettyRun r(/*multi_threaded=*/false);
  r.run.start(4);
  // Every case reported ignored leaves the summary verdict ok with zero passed.
  for (const CaseDescriptor& c : kProgramCases) r.run.run_one(c, ignored());
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            "test " +
                kSweepName +
                " ... ignored\n"
                "test " +
                kClassifyName +
                " ... ignored\n"
                "test " +
                kLookupName +
                " ... ignored\n"
                "test " +
                kTableName +
                " ... ignored\n"
                "\ntest result: ok. 0 passed; 0 failed; 4 ignored; 0 measured; 0 filtered out; "
                "finished in 0.05s\n\n");
}

TEST(PrettyReport, IgnoredCaseShowsItsReason) {
  // ignored_case attaches a reason, which the verdict line appends after a comma.
  constexpr CaseDescriptor kSlow = ignored_case("slow_case", "needs the retail archive");
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(1);
  r.run.result(kSlow, ignored());
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 1 test\n"
            "test slow_case ... ignored, needs the retail archive\n"
            "\ntest result: ok. 0 passed; 0 failed; 1 ignored; 0 measured; 3 filtered out; "
            "finished in 0.05s\n\n");
}

TEST(PrettyReport, FailedWithANoteEndsItsOutputWithTheNote) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(2);
  // A failure with a note but no captured text still gets a stdout block, holding just the note
  // line.
  r.run.result(kLookup, failed_with_note("panicked after reporting success"));
  r.run.result(kSweep, failed_with_note("panicked after reporting success"), "line one\n");
  r.run.end();
  // Blocks keep completion order, lookup then sweep, while the name list is sorted. Unlike other
  // blocks, one ending in a note gets no extra newline after it.
  EXPECT_EQ(r.output.text,
            "\nrunning 2 tests\n"
            "test " +
                kLookupName +
                " ... FAILED\n"
                "test " +
                kSweepName +
                " ... FAILED\n"
                "\nfailures:\n"
                "\n---- " +
                kLookupName +
                " stdout ----\n"
                "note: panicked after reporting success\n"
                "---- " +
                kSweepName +
                " stdout ----\n"
                "line one\nnote: panicked after reporting success\n"
                "\nfailures:\n"
                "    " +
                kSweepName +
                "\n"
                "    " +
                kLookupName +
                "\n"
                "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 2 filtered out; "
                "finished in 0.05s\n\n");
}

// With enforcement on, a time-limit failure is kept out of the plain failures section. It gets its
// own pair of headers after that section, with its captured text, and the summary still counts it
// among the failed.
TEST(PrettyReport, TimeLimitFailuresGetTheirOwnSectionAfterTheFailures) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.time_options = TimeOptions{};
  settings.time_options->enforce = true;
  PrettyRun r(/*multi_threaded=*/true, settings);
  r.run.start(3);
  // Times follow the verdict with three decimals, so 0.0125 becomes <0.013s>. These settings paint
  // nothing, so the times are plain.
  r.run.result(kTableOrder, failed_time_limit(), "printed, but not shown\n", Seconds(1.25));
  r.run.result(kLookup, failed(), "", Seconds(0.002));
  r.run.result(kClassify, passed(), "", Seconds(0.0125));
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 3 tests\n"
            "test " +
                kTableName +
                " ... FAILED (time limit exceeded) <1.250s>\n"
                "test " +
                kLookupName +
                " ... FAILED <0.002s>\n"
                "test " +
                kClassifyName +
                " ... ok <0.013s>\n"
                "\nfailures:\n"
                "\nfailures:\n"
                "    " +
                kLookupName +
                "\n"
                "\nfailures (time limit exceeded):\n"
                "\n---- " +
                kTableName +
                " stdout ----\nprinted, but not shown\n\n"
                "\nfailures (time limit exceeded):\n"
                "    " +
                kTableName +
                "\n"
                "\ntest result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured; 1 filtered out; "
                "finished in 0.05s\n\n");
}

TEST(PrettyReport, OnlyTimeLimitFailuresLeaveOutTheFailuresSection) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.time_options = TimeOptions{};
  settings.time_options->enforce = true;
  // With no plain failure, even the empty failures headers are left out, while the time-limit
  // headers remain.
  PrettyRun r(/*multi_threaded=*/false, settings);
  r.run.start(1);
  r.run.run_one(kSweep, failed_time_limit(), "", Seconds(2.0));
  r.run.end();
  EXPECT_EQ(r.output.text,
            "\nrunning 1 test\n"
            "test " +
                kSweepName +
                " ... FAILED (time limit exceeded) <2.000s>\n"
                "\nfailures (time limit exceeded):\n"
                "\nfailures (time limit exceeded):\n"
                "    " +
                kSweepName +
                "\n"
                "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 3 filtered out; "
                "finished in 0.05s\n\n");
}

TEST(PrettyReport, ExpectedFailureCaseShowsItsMode) {
  CaseDescriptor must_fail = make_case("rejects_truncated_header", CaseType::Unit);
  // Marking the case adds "- should panic" after its name in both threading modes, and passed()
  // still yields ok.
  must_fail.expected_failure.expected = true;
  for (bool multi_threaded : {false, true}) {
    PrettyRun r(multi_threaded);
    r.run.start(1);
    r.run.run_one(must_fail, passed());
    r.run.end();
    // The streamed flag tells which of the two loop passes failed.
    EXPECT_EQ(r.output.text,
              "\nrunning 1 test\n"
              "test rejects_truncated_header - should panic ... ok\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
              "finished in 0.05s\n\n")
        << "multi_threaded=" << multi_threaded;
  }
}

TEST(PrettyReport, LongRunningNoticeNamesTheCase) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(1);
  r.run.case_start(kSweep);
  // long_running writes its own full line between case_start and the result. In multi-threaded
  // mode, nothing else shares that line.
  r.run.long_running(kSweep);
  r.run.result(kSweep, passed());
  // 61.004 seconds prints as 61.00s.
  r.run.end(Seconds(61.004));
  EXPECT_EQ(r.output.text,
            "\nrunning 1 test\n"
            "test " +
                kSweepName +
                " has been running for over 60 seconds\n"
                "test " +
                kSweepName +
                " ... ok\n"
                "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
                "finished in 61.00s\n\n");
}

TEST(PrettyReport, CapturedBytesAreShownAsText) {
  PrettyRun r(/*multi_threaded=*/true);
  r.run.start(1);
  // \xC3 followed by "(" and the lone \xFF are not valid UTF-8. The expected text replaces each
  // with the replacement character U+FFFD, encoded EF BF BD.
  r.run.result(kSweep, failed(), "bad \xC3( byte\xFF\n");
  r.run.end();
  // Only the block is checked, by searching for it anywhere in the output.
  EXPECT_NE(r.output.text.find("---- " + kSweepName +
                               " stdout ----\nbad \xEF\xBF\xBD( byte\xEF\xBF\xBD\n\n"),
            std::string::npos)
      << r.output.text;
}

// With colour, the verdict words and the summary verdict are painted.
TEST(PrettyReport, ColouredOutcomes) {
  constexpr CaseDescriptor kSkipped = ignored_case("skipped", "not today");
  StringOutput output;
  // The style goes straight to make_pretty_report here rather than through report_for, so colour
  // can be switched on.
  auto report = make_pretty_report(output, coloured_style(256));
  RunDriver run(*report, 4);
  run.start(4);
  run.result(kSweep, passed());
  run.result(kLookup, failed());
  run.result(kTableOrder, failed_time_limit());
  run.result(kSkipped, ignored());
  run.end();
  // Green wraps ok, and red wraps FAILED with or without the time-limit suffix. Yellow wraps the
  // ignored verdict together with its reason. In the summary only the verdict word is painted.
  // This style sets no time options, yet the time-limit failure still gets its own section.
  EXPECT_EQ(output.text,
            "\nrunning 4 tests\n"
            "test " +
                kSweepName +
                " ... \x1b[32mok\x1b[0m\n"
                "test " +
                kLookupName +
                " ... \x1b[31mFAILED\x1b[0m\n"
                "test " +
                kTableName +
                " ... \x1b[31mFAILED (time limit exceeded)\x1b[0m\n"
                "test skipped ... \x1b[33mignored, not today\x1b[0m\n"
                "\nfailures:\n"
                "\nfailures:\n"
                "    " +
                kLookupName +
                "\n"
                "\nfailures (time limit exceeded):\n"
                "\nfailures (time limit exceeded):\n"
                "    " +
                kTableName +
                "\n"
                "\ntest result: \x1b[31mFAILED\x1b[0m. 1 passed; 2 failed; 1 ignored; 0 measured; "
                "0 filtered out; finished in 0.05s\n\n");
}

// One row: a case type, a measured time, and the text expected right after the painted ok.
struct TimedCase {
  CaseType type;
  double seconds;
  std::string expected_suffix;  // after "ok"
};

// The time is yellow from the warn threshold and red from the critical one,
// both inclusive, by the thresholds of the case's own type.
TEST(PrettyReport, CaseTimesColouredByTheThresholdsOfTheirType) {
  // Colour is chosen from the unrounded time. Unit 0.0999 prints as 0.100 yet stays yellow, while
  // 0.100 itself is red. Integration 0.4999 prints as 0.500 uncoloured because it is under the 0.5
  // warn threshold. Unit rows pin 0.05 and 0.1, Integration 0.5 and 1.0, Unknown 60 and 120, while
  // the Documentation rows only show 0.75 yellow and 3.0 red.
  const std::vector<TimedCase> cases = {
      {CaseType::Unit, 0.049, " <0.049s>"},
      {CaseType::Unit, 0.050, "\x1b[33m <0.050s>\x1b[0m"},
      {CaseType::Unit, 0.0999, "\x1b[33m <0.100s>\x1b[0m"},
      {CaseType::Unit, 0.100, "\x1b[31m <0.100s>\x1b[0m"},
      {CaseType::Integration, 0.4999, " <0.500s>"},
      {CaseType::Integration, 0.5, "\x1b[33m <0.500s>\x1b[0m"},
      {CaseType::Integration, 1.0, "\x1b[31m <1.000s>\x1b[0m"},
      {CaseType::Documentation, 0.75, "\x1b[33m <0.750s>\x1b[0m"},
      {CaseType::Documentation, 3.0, "\x1b[31m <3.000s>\x1b[0m"},
      {CaseType::Unknown, 59.9, " <59.900s>"},
      {CaseType::Unknown, 60.0, "\x1b[33m <60.000s>\x1b[0m"},
      {CaseType::Unknown, 120.0, "\x1b[31m <120.000s>\x1b[0m"},
  };
  for (const TimedCase& t : cases) {
    const CaseDescriptor timed = make_case("timed", t.type);
    // An 8-colour terminal gets the same escape codes as the 256-colour one above.
    TextReportStyle style = coloured_style(8);
    // Default time options are enough to print and colour times, without enforce.
    style.time_options = TimeOptions{};
    StringOutput output;
    auto report = make_pretty_report(output, style);
    RunDriver run(*report, 1);
    // There is no start() call, so the output is just this one verdict line.
    run.result(timed, passed(), "", Seconds(t.seconds));
    // A failing row is identified by its type number and time.
    EXPECT_EQ(output.text, "test timed ... \x1b[32mok\x1b[0m" + t.expected_suffix + "\n")
        << static_cast<int>(t.type) << " " << t.seconds;
  }
}

TEST(PrettyReport, TimesAreUncolouredWithoutColourAndAbsentWithoutTimeOptions) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.time_options = TimeOptions{};
  PrettyRun timed(/*multi_threaded=*/true, settings);
  timed.run.result(kSweep, passed(), "", Seconds(5.0));
  // A result without a time gets no suffix even when time options are set.
  timed.run.result(kLookup, passed());  // no time measured
  EXPECT_EQ(timed.output.text,
            "test " + kSweepName + " ... ok <5.000s>\ntest " + kLookupName + " ... ok\n");

  // Default pretty settings carry no time options, so a measured time is not printed.
  PrettyRun untimed(/*multi_threaded=*/true);
  untimed.run.result(kSweep, passed(), "", Seconds(5.0));
  EXPECT_EQ(untimed.output.text, "test " + kSweepName + " ... ok\n");
}

TEST(PrettyListing, ListsEachCaseThenTheCounts) {
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.list = true;
  StringOutput output;
  auto report = report_for(settings, output, true);
  // Each case is listed as its name, a colon and its kind. The counts follow after a blank line.
  list_cases(*report, kProgramCases);
  EXPECT_EQ(output.text, kSweepName + ": test\n" + kClassifyName + ": test\n" + kLookupName +
                             ": test\n" + kTableName + ": test\n\n4 tests, 0 benchmarks\n");
}

TEST(PrettyListing, CountsUseTheSingularForOne) {
  StringOutput one;
  auto report = report_for(settings_for(OutputFormat::Pretty), one, true);
  // A single case gives the singular "1 test".
  list_cases(*report, std::span(kProgramCases).first(1));
  EXPECT_EQ(one.text, kSweepName + ": test\n\n1 test, 0 benchmarks\n");

  StringOutput counts;
  report = report_for(settings_for(OutputFormat::Pretty), counts, true);
  // Calling listing_end alone writes just the counts. With a nonzero total it still starts with a
  // blank line although no case lines came before, and "1 benchmark" is singular.
  ListingCounts two_and_one;
  two_and_one.tests = 2;
  two_and_one.benchmarks = 1;
  // Stops the test if listing_end returns an error instead of a value.
  ASSERT_TRUE(report->listing_end(two_and_one).has_value());
  EXPECT_EQ(counts.text, "\n2 tests, 1 benchmark\n");
}

TEST(PrettyListing, NothingSelected) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Pretty), output, true);
  // With no cases the blank line is left out, and the counts are the whole output.
  list_cases(*report, {});
  EXPECT_EQ(output.text, "0 tests, 0 benchmarks\n");
}

}  // namespace
}  // namespace case_runner
