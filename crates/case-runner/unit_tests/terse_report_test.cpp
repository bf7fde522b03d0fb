// The terse run report and listing, byte for byte.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_test_support.hpp"
#include "reports/terse_report.hpp"

namespace case_runner {
namespace {

using namespace report_testing;

const std::string kSweepName = "all_retail_dual_did_mappers_parse";
const std::string kLookupName = "common::motion_command_names::tests::lookup_known_commands";

// Runs a terse report over a driver whose registry holds registry_size cases. The summaries below
// expect filtered out to be registry_size minus the count given to start, e.g. 4 - 2 = 2.
struct TerseRun {
  explicit TerseRun(std::size_t registry_size = 4,
                    const RunSettings& settings = settings_for(OutputFormat::Terse))
      : report(report_for(settings, output, /*multi_threaded=*/false)),
        run(*report, registry_size) {}
  // Declared before report and run because members are built in declaration order: report_for
  // takes output and the driver takes *report, so moving this field lower would hand them unbuilt
  // objects.
  StringOutput output;
  std::unique_ptr<RunReport> report;
  RunDriver run;
};

// `count` generated cases named case_000, case_001, ...
class ManyCases {
 public:
  // The two loops are separate so that names_ stops growing before make_case sees any of its
  // strings; a case keeping a view of its name would otherwise point into storage that a later
  // push_back moved.
  explicit ManyCases(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) names_.push_back(fmt::format("case_{:03}", i));
    for (const std::string& name : names_) cases_.push_back(make_case(name));
  }
  const CaseDescriptor& operator[](std::size_t i) const { return cases_[i]; }

 private:
  std::vector<std::string> names_;
  std::vector<CaseDescriptor> cases_;
};

// Every expected summary has 0 measured and an elapsed time of 0.05s; only the verdict and the
// four counts vary.
std::string summary_line(std::string_view verdict, std::size_t passed, std::size_t failed,
                         std::size_t ignored, std::size_t filtered_out) {
  return fmt::format(
      "\ntest result: {}. {} passed; {} failed; {} ignored; 0 measured; {} filtered out; "
      "finished in 0.05s\n\n",
      verdict, passed, failed, ignored, filtered_out);
}

TEST(TerseReport, PassingCasesAreDotsOnOneLine) {
  TerseRun r;
  // Each passing case adds one dot with no line end, and the row stays open until the summary's
  // leading newline.
  r.run.start(4);
  for (const CaseDescriptor& c : kProgramCases) r.run.run_one(c, passed());
  r.run.end();
  EXPECT_EQ(r.output.text, "\nrunning 4 tests\n...." + summary_line("ok", 4, 0, 0, 0));
}

TEST(TerseReport, FailureEndsTheRowWithAProgressMarkerAndGetsItsOwnLine) {
  TerseRun r;
  r.run.start(4);
  r.run.run_one(kSweep, passed());
  r.run.run_one(kClassify, passed());
  // A failure while marks are on the row first closes the row with the count of results so far,
  // 2/4 here, then puts the name on its own line; the fourth case's dot starts a new row.
  r.run.run_one(kLookup, failed(), "assertion failed\n");
  r.run.run_one(kTableOrder, passed());
  r.run.end();
  // Captured output appears under the first failures heading as a stdout block; the second heading
  // lists every failed name.
  EXPECT_EQ(r.output.text,
            "\nrunning 4 tests\n"
            ".. 2/4\n" +
                kLookupName + " --- FAILED\n" + "." +
                "\nfailures:\n"
                "\n---- " +
                kLookupName +
                " stdout ----\nassertion failed\n\n"
                "\nfailures:\n"
                "    " +
                kLookupName + "\n" + summary_line("FAILED", 3, 1, 0, 0));
}

TEST(TerseReport, FailureAtTheStartOfARowWritesNoMarker) {
  TerseRun r;
  r.run.start(2);
  // The first result fails while the row is empty, so no marker is written. The second failure's
  // note is its only captured text, shown as note: ..., and the first failure, with no output,
  // gets no block.
  r.run.run_one(kSweep, failed());
  r.run.run_one(kLookup, failed_with_note("panicked after reporting success"));
  r.run.end();
  EXPECT_EQ(r.output.text, "\nrunning 2 tests\n" + kSweepName + " --- FAILED\n" + kLookupName +
                               " --- FAILED\n"
                               "\nfailures:\n"
                               "\n---- " +
                               kLookupName +
                               " stdout ----\nnote: panicked after reporting success\n"
                               "\nfailures:\n"
                               "    " +
                               kSweepName +
                               "\n"
                               "    " +
                               kLookupName + "\n" + summary_line("FAILED", 0, 2, 0, 2));
}

TEST(TerseReport, RowsHold87MarksThenAProgressMarker) {
  const ManyCases cases(200);
  TerseRun r(200);
  r.run.start(200);
  for (std::size_t i = 0; i < 200; ++i) {
    // Every 50th case (i = 49, 99, 149 and 199) is ignored, giving 4 ignored and 196 passed;
    // ignored cases mark i and count toward the row.
    r.run.run_one(cases[i], i % 50 == 49 ? ignored() : passed());
  }
  r.run.end();
  std::string marks;
  for (std::size_t i = 0; i < 200; ++i) {
    marks += i % 50 == 49 ? "i" : ".";
    // After the 87th mark (i = 86) and the 174th (i = 173) the row closes with the result count;
    // the last 26 marks stay on an open row.
    if (i == 86) marks += " 87/200\n";
    if (i == 173) marks += " 174/200\n";
  }
  EXPECT_EQ(r.output.text, "\nrunning 200 tests\n" + marks + summary_line("ok", 196, 0, 4, 0));
}

TEST(TerseReport, FailureAfterAFullRowAndInsideTheNextOne) {
  const ManyCases cases(91);
  TerseRun r(91);
  r.run.start(91);
  for (std::size_t i = 0; i < 87; ++i) r.run.run_one(cases[i], passed());
  r.run.run_one(cases[87], failed());  // row just ended: no marker
  r.run.run_one(cases[88], passed());
  r.run.run_one(cases[89], failed());  // one mark on the row: marker first
  r.run.run_one(cases[90], passed());
  r.run.end();
  // The marker counts results, failures included: 87 passes, one failure and one pass make 89/91
  // before case_089's line. Neither failure captured output, so no stdout blocks sit between the
  // two headings.
  EXPECT_EQ(r.output.text, "\nrunning 91 tests\n" + std::string(87, '.') +
                               " 87/91\n"
                               "case_087 --- FAILED\n"
                               ". 89/91\n"
                               "case_089 --- FAILED\n"
                               "."
                               "\nfailures:\n"
                               "\nfailures:\n"
                               "    case_087\n"
                               "    case_089\n" +
                               summary_line("FAILED", 89, 2, 0, 0));
}

// The result counter runs on across a failure while the column restarts: the
// rows after it end at results 90 and 177.
TEST(TerseReport, ColumnRestartsAfterAFailure) {
  const ManyCases cases(180);
  TerseRun r(180);
  r.run.start(180);
  for (std::size_t i = 0; i < 180; ++i) r.run.run_one(cases[i], i == 2 ? failed() : passed());
  r.run.end();
  // Results 4 to 90 fill the first full row after the failure and 91 to 177 the next; results 178
  // to 180 are the three open marks.
  EXPECT_EQ(r.output.text, "\nrunning 180 tests\n.. 2/180\ncase_002 --- FAILED\n" +
                               std::string(87, '.') + " 90/180\n" + std::string(87, '.') +
                               " 177/180\n..." + "\nfailures:\n\nfailures:\n    case_002\n" +
                               summary_line("FAILED", 179, 1, 0, 0));
}

TEST(TerseReport, TimeLimitFailuresAreCountedButNotListed) {
  RunSettings settings = settings_for(OutputFormat::Terse);
  settings.time_options = TimeOptions{};
  settings.time_options->enforce = true;
  TerseRun r(4, settings);
  r.run.start(2);
  r.run.run_one(kSweep, passed(), "", Seconds(0.1));
  r.run.run_one(kLookup, failed_time_limit(), "slow\n", Seconds(1.5));
  r.run.end();
  // With time limits enforced, a time-limit failure still writes its FAILED line and counts as
  // failed, but neither its captured output nor its name appears under the failures headings.
  EXPECT_EQ(r.output.text, "\nrunning 2 tests\n. 1/2\n" + kLookupName +
                               " --- FAILED\n"
                               "\nfailures:\n"
                               "\nfailures:\n" +
                               summary_line("FAILED", 1, 1, 0, 2));
}

TEST(TerseReport, ShowOutputAddsTheSuccessesSection) {
  RunSettings settings = settings_for(OutputFormat::Terse);
  settings.show_output = true;
  TerseRun r(4, settings);
  r.run.start(2);
  r.run.run_one(kSweep, passed(), "checked 0 records\n");
  r.run.run_one(kLookup, passed());
  r.run.end();
  // show_output adds a successes section: stdout blocks only for passes that captured text, then a
  // name list holding every pass, here both.
  EXPECT_EQ(r.output.text,
            "\nrunning 2 tests\n.."
            "\nsuccesses:\n"
            "\n---- " +
                kSweepName +
                " stdout ----\nchecked 0 records\n\n"
                "\nsuccesses:\n"
                "    " +
                kSweepName +
                "\n"
                "    " +
                kLookupName + "\n" + summary_line("ok", 2, 0, 0, 2));
}

// One row of the ignored-message table: how many cases the run selects, whether the ignored case
// carries a reason, and whether the message should close the output.
struct OneIgnoredCase {
  std::string label;
  std::size_t selected;
  bool with_reason;
  bool expect_message;
};

// The closing message names the reason only when the whole run was that one
// ignored case.
TEST(TerseReport, TheOneIgnoredCaseMessage) {
  const std::vector<OneIgnoredCase> table = {
      {"one case, with a reason", 1, true, true},
      {"one case, no reason", 1, false, false},
      {"two cases, one ignored with a reason", 2, true, false},
  };
  for (const OneIgnoredCase& t : table) {
    // An empty reason counts as none, so the second row expects no message.
    const CaseDescriptor skipped = ignored_case("archive_sweep", t.with_reason ? "needs data" : "");
    TerseRun r;
    r.run.start(t.selected);
    r.run.run_one(skipped, ignored());
    if (t.selected == 2) r.run.run_one(kLookup, passed());
    r.run.end();
    const std::string message = "test: archive_sweep, ignore_message: needs data\n\n";
    // Only the tail is checked: the message must follow the summary's closing blank line.
    const bool has_message = r.output.text.ends_with("\n\n" + message);
    EXPECT_EQ(has_message, t.expect_message) << t.label << "\n" << r.output.text;
  }
  TerseRun r;
  const CaseDescriptor skipped = ignored_case("archive_sweep", "needs data");
  r.run.start(1);
  r.run.run_one(skipped, ignored());
  r.run.end();
  // One selected case out of four gives "test" in the singular and 3 filtered out, and the message
  // comes after the summary.
  EXPECT_EQ(r.output.text, "\nrunning 1 test\ni" + summary_line("ok", 0, 0, 1, 3) +
                               "test: archive_sweep, ignore_message: needs data\n\n");
}

TEST(TerseReport, ColouredMarksAndFailures) {
  TextReportStyle style;
  style.painter = Painter::for_terminal(8);
  const CaseDescriptor skipped = ignored_case("skipped");
  StringOutput output;
  auto report = make_terse_report(output, style);
  // Built without TerseRun, so the registry size is 3 and nothing is filtered out.
  RunDriver run(*report, 3);
  run.start(3);
  run.run_one(kSweep, passed());
  run.run_one(skipped, ignored());
  run.run_one(kLookup, failed());
  run.end();
  // Painted marks: a green dot, a yellow i, and a red FAILED in both the failure line and the
  // verdict, while the marker and the names stay plain.
  EXPECT_EQ(output.text, "\nrunning 3 tests\n\x1b[32m.\x1b[0m\x1b[33mi\x1b[0m 2/3\n" + kLookupName +
                             " --- \x1b[31mFAILED\x1b[0m\n"
                             "\nfailures:\n\nfailures:\n    " +
                             kLookupName + "\n" +
                             "\ntest result: \x1b[31mFAILED\x1b[0m. 1 passed; 1 failed; 1 ignored; "
                             "0 measured; 0 filtered out; finished in 0.05s\n\n");
}

TEST(TerseReport, LongRunningNoticeAsInPretty) {
  TerseRun r;
  // A second argument to start adds the shuffle seed to the running line.
  r.run.start(1, 42);
  // The notice is a whole line of its own; with the row still empty here, the case's dot comes
  // after it.
  r.run.long_running(kSweep);
  r.run.result(kSweep, passed());
  r.run.end();
  EXPECT_EQ(r.output.text, "\nrunning 1 test (shuffle seed: 42)\ntest " + kSweepName +
                               " has been running for over 60 seconds\n." +
                               summary_line("ok", 1, 0, 0, 3));
}

TEST(TerseListing, ListsEachCaseWithoutCounts) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Terse), output, true);
  // The listing writes "name: test" for each case, with no header, blank lines or counts, and an
  // empty list writes nothing.
  list_cases(*report, std::span(kProgramCases).first(2));
  EXPECT_EQ(output.text,
            kSweepName +
                ": test\n"
                "common::motion_command_names::tests::classify_known_commands: test\n");

  StringOutput nothing;
  report = report_for(settings_for(OutputFormat::Terse), nothing, true);
  list_cases(*report, {});
  EXPECT_EQ(nothing.text, "");
}

}  // namespace
}  // namespace case_runner
