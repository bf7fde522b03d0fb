// The harness's masks touch exactly what changes from run to run, and the
// case-line sort makes parallel runs comparable without reordering anything
// else.

#include <gtest/gtest.h>

#include <string>

#include "test_harness/golden_file.hpp"
#include "test_harness/report_masks.hpp"

namespace test_harness {
namespace {

// One masking expectation: a report fragment and what mask_run_details must turn it into.
struct MaskCase {
  std::string input;
  std::string masked;
};

TEST(ReportMasks, MaskOnlyWhatChangesFromRunToRun) {
  // Each mask is paired with a near miss it must leave alone: three decimals where the finish time
  // has two, an integer testsuite time, a path outside crates/case-runner/src, and a number in an
  // ordinary line.
  const MaskCase cases[] = {
      {"finished in 0.01s\n", "finished in {elapsed}s\n"},
      {"finished in 12.345s\n", "finished in 12.345s\n"},  // not the report's two-digit form
      {R"("exec_time": 0.003495385 })", R"("exec_time": {seconds} })"},
      {R"("exec_time": 3 })", R"("exec_time": {seconds} })"},
      {"test a ... ok <0.003s>\n", "test a ... ok <{case time}>\n"},
      {R"(<testcase time="0.003443598"/>)", R"(<testcase time="{seconds}"/>)"},
      {R"(<testsuite time="0">)", R"(<testsuite time="0">)"},  // unmeasured: must stay exactly 0
      {"thread 'main' (22939) panicked", "thread 'main' ({tid}) panicked"},
      {"thread 'a::b' (7) panicked", "thread 'a::b' ({tid}) panicked"},
      {"at crates/case-runner/src/run_session.cpp:64:93:\n", "at crates/case-runner/src/run_session.cpp:{line}:{column}:\n"},
      {"at crates/case-runner/src/execution/case_thread.cpp:1:2:", "at crates/case-runner/src/execution/case_thread.cpp:{line}:{column}:"},
      {"at crates/wrenfallow-dat/tests/x.cpp:1:2:", "at crates/wrenfallow-dat/tests/x.cpp:1:2:"},
      {"\x1b[32mok\x1b(B\x1b[m", "{ESC}[32mok{ESC}(B{ESC}[m"},
      {"running 4 tests 0.01\n", "running 4 tests 0.01\n"},
  };
  // Streaming the input makes a failing expectation name its own case in the test output.
  for (const MaskCase& c : cases) EXPECT_EQ(mask_run_details(c.input), c.masked) << c.input;
}

TEST(ReportMasks, SortCaseLinesSortsEachRunOfCaseLinesInPlace) {
  // The blank first line and the blank line before the summary are not case lines, so only the two
  // test lines swap.
  EXPECT_EQ(sort_case_lines("\nrunning 2 tests\ntest b ... ok\ntest a ... ok\n\ntest result: ok.\n"),
            "\nrunning 2 tests\ntest a ... ok\ntest b ... ok\n\ntest result: ok.\n");
  // JSON event lines: only those starting with the test type are case lines; the suite lines
  // around them stay put.
  EXPECT_EQ(sort_case_lines("{ \"type\": \"suite\" }\n{ \"type\": \"test\", \"name\": \"b\" }\n"
                            "{ \"type\": \"test\", \"name\": \"a\" }\n{ \"type\": \"suite\", \"x\": 1 }\n"),
            "{ \"type\": \"suite\" }\n{ \"type\": \"test\", \"name\": \"a\" }\n"
            "{ \"type\": \"test\", \"name\": \"b\" }\n{ \"type\": \"suite\", \"x\": 1 }\n");
  // A junit run is one line: its case elements are broken out and sorted.
  EXPECT_EQ(sort_case_lines("<testsuite><testcase name=\"b\"/><testcase name=\"a\"/><system-out/><system-err/></testsuite>\n"),
            "<testsuite>\n<testcase name=\"a\"/>\n<testcase name=\"b\"/>\n<system-out/><system-err/></testsuite>\n");
  // With no line feed there is one line that is not a case line, and no line feed is added when it
  // comes back.
  EXPECT_EQ(sort_case_lines("no line feed"), "no line feed");
}

TEST(ReportMasks, TakeSourcePositionReplacesOnlyTheNamedFilesPosition) {
  const SourcePosition found = take_source_position(
      "thread 'x' ({tid}) panicked at crates/a/b.cpp:120:5:\nmessage: 1:2:3\n", "crates/a/b.cpp");
  // Only the text right after the marker is taken, so the 1:2:3 in the message stays as it is.
  EXPECT_EQ(found.position, "120:5");
  EXPECT_EQ(found.masked, "thread 'x' ({tid}) panicked at crates/a/b.cpp:{line}:{column}:\nmessage: 1:2:3\n");
  // A panic in another file does not match the marker, so nothing is taken or masked.
  const SourcePosition missing = take_source_position("panicked at crates/other.cpp:1:2:\n", "crates/a/b.cpp");
  EXPECT_EQ(missing.position, "");
  EXPECT_EQ(missing.masked, "panicked at crates/other.cpp:1:2:\n");
}

TEST(GoldenFile, PlaceholdersAreFilledEverywhereAndOnlyByName) {
  // The value holds @A@ yet is not filled again, and @B@, which has no entry, stays as written.
  EXPECT_EQ(fill_placeholders("@A@ and @A@, not @B@", {{"A", "x@A@"}}), "x@A@ and x@A@, not @B@");
  // A file that cannot be opened gives no value, not empty text.
  EXPECT_FALSE(read_text_file("/nonexistent/golden.out").has_value());
}

}  // namespace
}  // namespace test_harness
