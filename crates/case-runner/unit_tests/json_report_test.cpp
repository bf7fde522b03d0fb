// The json run report and listing: golden lines, and every line read back by
// a real json reader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "report_test_support.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner {
namespace {

using namespace report_testing;

// The members are built in declaration order, so output exists before report_for writes into it
// and report exists before run takes it. registry_size sets filtered_out: with the default 4,
// start(4) gives 4 - 4 = 0 and start(0) gives 4 - 0 = 4.
struct JsonRun {
  explicit JsonRun(const RunSettings& settings = settings_for(OutputFormat::Json),
                   std::size_t registry_size = 4)
      : report(report_for(settings, output, /*multi_threaded=*/true)),
        run(*report, registry_size) {}
  StringOutput output;
  std::unique_ptr<RunReport> report;
  RunDriver run;
};

// The listing is a discovery line, then one discovered line per case with its source location,
// then a completed line with the counts.
TEST(JsonListing, DiscoveryLines) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Json), output, true);
  list_cases(*report, kProgramCases);
  EXPECT_EQ(
      output.text,
      R"({ "type": "suite", "event": "discovery" })"
      "\n"
      R"({ "type": "test", "event": "discovered", "name": "all_retail_dual_did_mappers_parse", "ignore": false, "ignore_message": "", "source_path": "crates/wrenfallow-dat/tests/dual_did_mapper_parity", "start_line": 14, "start_col": 4, "end_line": 14, "end_col": 37 })"
      "\n"
      R"({ "type": "test", "event": "discovered", "name": "common::motion_command_names::tests::classify_known_commands", "ignore": false, "ignore_message": "", "source_path": "crates/wrenfallow-dat/tests/common/motion_command_names", "start_line": 577, "start_col": 8, "end_line": 577, "end_col": 31 })"
      "\n"
      R"({ "type": "test", "event": "discovered", "name": "common::motion_command_names::tests::lookup_known_commands", "ignore": false, "ignore_message": "", "source_path": "crates/wrenfallow-dat/tests/common/motion_command_names", "start_line": 565, "start_col": 8, "end_line": 565, "end_col": 29 })"
      "\n"
      R"({ "type": "test", "event": "discovered", "name": "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search", "ignore": false, "ignore_message": "", "source_path": "crates/wrenfallow-dat/tests/common/motion_command_names", "start_line": 551, "start_col": 8, "end_line": 551, "end_col": 50 })"
      "\n"
      R"({ "type": "suite", "event": "completed", "tests": 4, "benchmarks": 0, "total": 4, "ignored": 0 })"
      "\n");
}

// The ignore reason is escaped like every other text, so a reason holding a
// quote or a line feed cannot break the line.
TEST(JsonListing, IgnoredCaseWithAReasonThatNeedsEscaping) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Json), output, true);
  // The name and the ignore reason both hold characters that must be escaped.
  const CaseDescriptor tricky = ignored_case("a\"b", "says \"later\"\nand\\more");
  list_cases(*report, std::span(&tricky, 1));
  EXPECT_EQ(
      output.text,
      R"({ "type": "suite", "event": "discovery" })"
      "\n"
      R"({ "type": "test", "event": "discovered", "name": "a\"b", "ignore": true, "ignore_message": "says \"later\"\nand\\more", "source_path": "", "start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 })"
      "\n"
      R"({ "type": "suite", "event": "completed", "tests": 1, "benchmarks": 0, "total": 1, "ignored": 1 })"
      "\n");
}

TEST(JsonListing, NothingSelected) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Json), output, true);
  // An empty span still gives the opening and closing suite lines, with every count zero.
  list_cases(*report, {});
  EXPECT_EQ(
      output.text,
      R"({ "type": "suite", "event": "discovery" })"
      "\n"
      R"({ "type": "suite", "event": "completed", "tests": 0, "benchmarks": 0, "total": 0, "ignored": 0 })"
      "\n");
}

// Each case_start gives a started line at once, and results come out in the order result is
// called. Without time options a test line has no exec_time, and output of a passed case is left
// out.
TEST(JsonReport, AllPassingRun) {
  JsonRun r;
  r.run.start(4);
  for (const CaseDescriptor& c : kProgramCases) r.run.case_start(c);
  // Captured output of a passing case is dropped unless show_output is set.
  r.run.result(kLookup, passed(), "passed output is not shown by default\n");
  r.run.result(kSweep, passed());
  r.run.result(kTableOrder, passed());
  r.run.result(kClassify, passed());
  // The suite's exec_time is printed as 0.0125, in plain decimal form.
  r.run.end(Seconds(0.0125));
  EXPECT_EQ(
      r.output.text,
      R"({ "type": "suite", "event": "started", "test_count": 4 })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "all_retail_dual_did_mappers_parse" })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "common::motion_command_names::tests::classify_known_commands" })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "common::motion_command_names::tests::lookup_known_commands" })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::lookup_known_commands", "event": "ok" })"
      "\n"
      R"({ "type": "test", "name": "all_retail_dual_did_mappers_parse", "event": "ok" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search", "event": "ok" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::classify_known_commands", "event": "ok" })"
      "\n"
      R"({ "type": "suite", "event": "ok", "passed": 4, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": 0.0125 })"
      "\n");
}

// Setting time_options adds exec_time to each test line, and passing a seed to start adds
// shuffle_seed to the started line.
TEST(JsonReport, EveryOutcomeWithTimesAndASeed) {
  RunSettings settings = settings_for(OutputFormat::Json);
  settings.time_options = TimeOptions{};
  settings.time_options->enforce = true;
  JsonRun r(settings, 5);
  const CaseDescriptor skipped = ignored_case("skipped", "needs \"data\"");
  r.run.start(5, 1234567890123456789u);
  // A long_running call gives a "timeout" event before the case's result.
  r.run.long_running(kSweep);
  // Captured output of a failed case goes into "stdout", with the line feed and tab escaped.
  r.run.result(kSweep, failed(), "line 1\nline\t2\n", Seconds(61.5));
  // A failure note comes out as "message", and empty captured output gives no "stdout" key.
  r.run.result(kLookup, failed_with_note("panicked after reporting success"), "", Seconds(0.001));
  // A failure from the time limit adds "reason". Whole seconds print without a decimal point, so
  // Seconds(1) becomes 1.
  r.run.result(kTableOrder, failed_time_limit(), "slow\n", Seconds(1));
  // An ignored result carries its reason as "message" and has no exec_time.
  r.run.result(skipped, ignored());
  // The output of a passing case is still left out here, because show_output is not set. 0.0000001
  // seconds prints in decimal form, not as an exponent.
  r.run.result(kClassify, passed(), "shown only with --show-output", Seconds(0.0000001));
  // The suite event is "failed" because three cases failed; the counts are 1 passed, 3 failed and
  // 1 ignored.
  r.run.end(Seconds(62));
  EXPECT_EQ(
      r.output.text,
      R"({ "type": "suite", "event": "started", "test_count": 5, "shuffle_seed": 1234567890123456789 })"
      "\n"
      R"({ "type": "test", "event": "timeout", "name": "all_retail_dual_did_mappers_parse" })"
      "\n"
      R"({ "type": "test", "name": "all_retail_dual_did_mappers_parse", "event": "failed", "exec_time": 61.5, "stdout": "line 1\nline\t2\n" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::lookup_known_commands", "event": "failed", "exec_time": 0.001, "message": "panicked after reporting success" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search", "event": "failed", "exec_time": 1, "stdout": "slow\n", "reason": "time limit exceeded" })"
      "\n"
      R"({ "type": "test", "name": "skipped", "event": "ignored", "message": "needs \"data\"" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::classify_known_commands", "event": "ok", "exec_time": 0.0000001 })"
      "\n"
      R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 3, "ignored": 1, "measured": 0, "filtered_out": 0, "exec_time": 62 })"
      "\n");
}

// With show_output, passing cases carry their "stdout"; a case with no output still gets no
// "stdout" key.
TEST(JsonReport, ShowOutputIncludesPassedOutput) {
  RunSettings settings = settings_for(OutputFormat::Json);
  settings.show_output = true;
  JsonRun r(settings);
  r.run.result(kSweep, passed(), "checked 2 records\n");
  r.run.result(kLookup, passed());
  EXPECT_EQ(
      r.output.text,
      R"({ "type": "test", "name": "all_retail_dual_did_mappers_parse", "event": "ok", "stdout": "checked 2 records\n" })"
      "\n"
      R"({ "type": "test", "name": "common::motion_command_names::tests::lookup_known_commands", "event": "ok" })"
      "\n");
}

// No tests started, so filtered_out is the whole registry size: 4 - 0 = 4.
TEST(JsonReport, RunSelectingNothing) {
  JsonRun r;
  r.run.start(0);
  r.run.end(Seconds(0));
  EXPECT_EQ(
      r.output.text,
      R"({ "type": "suite", "event": "started", "test_count": 0 })"
      "\n"
      R"({ "type": "suite", "event": "ok", "passed": 0, "failed": 0, "ignored": 0, "measured": 0, "filtered_out": 4, "exec_time": 0 })"
      "\n");
}

// Every byte value in captured output, invalid UTF-8 included, in a report
// with every kind of line; jq must read every line as one object and give the
// output back as the text the report means.
TEST(JsonReport, EveryLineIsReadByJq) {
  // The checks below run jq as a child process, so jq must be installed.
  ASSERT_TRUE(tool_available("jq")) << "jq is needed to check the json report";
  std::string every_byte;
  // All 256 byte values, so every control byte, quote, backslash and invalid UTF-8 byte occurs in
  // the output.
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const CaseDescriptor odd_name = make_case("name with \"quotes\", \\, \x01 and \xC3\xA9");

  StringOutput listing;
  auto list_report = report_for(settings_for(OutputFormat::Json), listing, true);
  // The ignore reason holds DEL, a quote and a line feed.
  const std::array<CaseDescriptor, 2> listed = {odd_name, ignored_case("x", "why\x7F\"\n")};
  list_cases(*list_report, listed);

  RunSettings settings = settings_for(OutputFormat::Json);
  settings.show_output = true;
  settings.time_options = TimeOptions{};
  JsonRun r(settings);
  r.run.start(3, 7);
  r.run.case_start(odd_name);
  r.run.long_running(odd_name);
  r.run.result(odd_name, failed(), every_byte, Seconds(0.5));
  r.run.result(kSweep, failed_with_note("note \x02\xFF"), "", Seconds(1e-9));
  r.run.result(kLookup, passed(), "]]> \"quoted\"\r\n", Seconds(123456.789));
  r.run.end(Seconds(2.25));

  const std::string all = listing.text + r.output.text;
  // Each report line ends in a line feed, so the count of line feeds equals the number of json
  // objects expected.
  const auto lines = std::count(all.begin(), all.end(), '\n');
  // jq -c type prints one "object" line for each value it reads. A line that does not parse makes
  // jq fail; a broken line would also change the count.
  const CommandResult types = run_with_input("jq -c type", all);
  ASSERT_EQ(types.status, 0) << types.output;
  std::string objects;
  for (long i = 0; i < lines; ++i) objects += "\"object\"\n";
  EXPECT_EQ(types.output, objects);

  // -j prints the strings joined, with no separators or added line feeds, so the result can be
  // compared byte for byte.
  const CommandResult outputs = run_with_input("jq -j 'select(.stdout) | .stdout'", r.output.text);
  ASSERT_EQ(outputs.status, 0) << outputs.output;
  // Invalid UTF-8 in captured output comes back as wrenfallow::utf8::lossy gives it, so the report
  // holds the lossy text rather than the raw bytes.
  EXPECT_EQ(outputs.output, wrenfallow::utf8::lossy(every_byte) + "]]> \"quoted\"\r\n");

  // Names appear in line order: the two listed cases, then the odd case's started, timeout and
  // failed lines, then the two other results. The suite lines have no name.
  const CommandResult names = run_with_input("jq -j 'select(.name) | .name + \"|\"'", all);
  ASSERT_EQ(names.status, 0) << names.output;
  const std::string odd = std::string(odd_name.name);
  EXPECT_EQ(names.output, odd + "|x|" + odd + "|" + odd + "|" + odd +
                              "|all_retail_dual_did_mappers_parse|"
                              "common::motion_command_names::tests::lookup_known_commands|");

  const CommandResult notes = run_with_input("jq -j 'select(.message) | .message'", all);
  ASSERT_EQ(notes.status, 0) << notes.output;
  // Only the failure note has a "message" key here; the listing's reason is under
  // "ignore_message". The invalid byte \xFF comes back as U+FFFD, encoded EF BF BD.
  EXPECT_EQ(notes.output, "note \x02\xEF\xBF\xBD");
}

}  // namespace
}  // namespace case_runner
