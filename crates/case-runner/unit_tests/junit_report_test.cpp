// The junit run report: golden documents, and every document read back by a
// real XML parser.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report_test_support.hpp"
#include "reports/xml_text.hpp"

namespace case_runner {
namespace {

using namespace report_testing;

// The report writes this declaration when the run starts, with no line feed after it, and writes
// nothing else until the run ends.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Closes every document with empty suite-level output elements. Its line feed is the only one in a
// whole document, which the xmllint test checks by counting.
const std::string kSuiteEnd = "<system-out/><system-err/></testsuite></testsuites>\n";

// Only the three counts vary; name, package, id and errors are fixed, and the tag ends with a
// space before '>'. For example, suite_start(4, 6, 1) in EveryOutcome comes from start(6), four
// results of a failed kind, and one ignored case counted as skipped.
std::string suite_start(std::size_t failures, std::size_t tests, std::size_t skipped) {
  return R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
         std::to_string(failures) + "\" tests=\"" + std::to_string(tests) + "\" skipped=\"" +
         std::to_string(skipped) + "\" >";
}

// Members are built in declaration order. `output` comes before `report` and `report` before
// `run`, so each initializer below uses an object that is already built. Reordering the fields
// would pass an unbuilt object to report_for or the driver.
struct JunitRun {
  explicit JunitRun(const RunSettings& settings = settings_for(OutputFormat::Junit))
      : report(report_for(settings, output, /*multi_threaded=*/true)), run(*report, 6) {}
  StringOutput output;
  std::unique_ptr<RunReport> report;
  RunDriver run;
};

// Results are held until end(), so case_start, long_running and result write nothing after the
// declaration. The testcase elements follow result order, not case_start order. A passed case's
// captured output is dropped without show_output, and with no duration passed its time is "0".
TEST(JunitReport, AllPassingRunIsOneLineAfterTheDeclaration) {
  JunitRun r;
  r.run.start(4);
  EXPECT_EQ(r.output.text, kDeclaration);
  for (const CaseDescriptor& c : kProgramCases) r.run.case_start(c);
  r.run.long_running(kSweep);
  r.run.result(kLookup, passed(), "not shown without --show-output\n");
  r.run.result(kSweep, passed());
  r.run.result(kTableOrder, passed());
  r.run.result(kClassify, passed());
  EXPECT_EQ(r.output.text, kDeclaration) << "results are kept until the run ends";
  r.run.end();
  EXPECT_EQ(
      r.output.text,
      kDeclaration + suite_start(0, 4, 0) +
          R"(<testcase classname="integration" name="common::motion_command_names::tests::lookup_known_commands" time="0"/>)"
          R"(<testcase classname="integration" name="all_retail_dual_did_mappers_parse" time="0"/>)"
          R"(<testcase classname="integration" name="common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search" time="0"/>)"
          R"(<testcase classname="integration" name="common::motion_command_names::tests::classify_known_commands" time="0"/>)" +
          kSuiteEnd);
}

// Failed cases and failed_with_note both get type "assert", and only the note adds a message
// attribute. A time limit gets type "timeout" and no output. The ignored case adds no element but
// counts as skipped. Output goes into one CDATA section per line joined by "&#xA;", so "found
// 1\nassertion failed\n" becomes three sections, the last one empty. Empty output gets no
// system-out, and times print without trailing zeros.
TEST(JunitReport, EveryOutcome) {
  RunSettings settings = settings_for(OutputFormat::Junit);
  settings.show_output = true;
  settings.time_options = TimeOptions{};
  JunitRun r(settings);
  const CaseDescriptor skipped = ignored_case("skipped", "later");
  const CaseDescriptor printer = make_case("printer");
  r.run.start(6);
  r.run.result(kSweep, failed(), "found 1\nassertion failed\n", Seconds(0.25));
  r.run.result(kLookup, failed(), "", Seconds(0.0001));
  r.run.result(kClassify, failed_with_note("panicked after reporting success"), "out", Seconds(2));
  r.run.result(kTableOrder, failed_time_limit(), "not shown", Seconds(1.5));
  r.run.result(skipped, ignored());
  r.run.result(printer, passed(), "printed", Seconds(0.1));
  r.run.end();
  EXPECT_EQ(
      r.output.text,
      kDeclaration + suite_start(4, 6, 1) +
          R"(<testcase classname="integration" name="all_retail_dual_did_mappers_parse" time="0.25">)"
          R"(<failure type="assert"/><system-out><![CDATA[found 1]]>&#xA;<![CDATA[assertion failed]]>&#xA;<![CDATA[]]></system-out></testcase>)"
          R"(<testcase classname="integration" name="common::motion_command_names::tests::lookup_known_commands" time="0.0001">)"
          R"(<failure type="assert"/></testcase>)"
          R"(<testcase classname="integration" name="common::motion_command_names::tests::classify_known_commands" time="2">)"
          R"(<failure message="panicked after reporting success" type="assert"/><system-out><![CDATA[out]]></system-out></testcase>)"
          R"(<testcase classname="integration" name="common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search" time="1.5">)"
          R"(<failure type="timeout"/></testcase>)"
          R"(<testcase classname="integration" name="printer" time="0.1"><system-out><![CDATA[printed]]></system-out></testcase>)" +
          kSuiteEnd);
}

// With no cases selected the document is still complete, with all counts zero.
TEST(JunitReport, RunSelectingNothing) {
  JunitRun r;
  r.run.start(0);
  r.run.end();
  EXPECT_EQ(r.output.text, kDeclaration + suite_start(0, 0, 0) + kSuiteEnd);
}

// Results passed through run_one as ignored add no testcase elements; all four count as skipped
// while tests stays at the four given to start.
TEST(JunitReport, BenchAloneListsNoCase) {
  JunitRun r;
  r.run.start(4);
  for (const CaseDescriptor& c : kProgramCases) r.run.run_one(c, ignored());
  r.run.end();
  EXPECT_EQ(r.output.text, kDeclaration + suite_start(0, 4, 4) + kSuiteEnd);
}

// One row: the case name and type given, and the classname and name attributes expected back.
struct Naming {
  std::string name;
  CaseType type;
  std::string class_name;
  std::string case_name;
};

// Unit names split at the last "::" into class and case, and with no "::" the class is "unit".
// Documentation names split at the first " - " with both sides trimmed, so "  a file  -  item -
// more " gives "a file" and "item - more"; with no separator the class is "documentation".
// Integration and Unknown keep the whole name under a fixed class. <, >, & and " are written as
// entities.
TEST(JunitReport, ClassAndCaseNamesByCaseType) {
  const std::vector<Naming> table = {
      {"dat::header::tests::reads_kind", CaseType::Unit, "dat::header::tests", "reads_kind"},
      {"top_level", CaseType::Unit, "unit", "top_level"},
      {"src/lib - DatDatabase::open (line 12)", CaseType::Documentation, "src/lib",
       "DatDatabase::open (line 12)"},
      {"  a file  -  item - more ", CaseType::Documentation, "a file", "item - more"},
      {"no separator", CaseType::Documentation, "documentation", "no separator"},
      {"common::motion_command_names::tests::lookup_known_commands", CaseType::Integration,
       "integration", "common::motion_command_names::tests::lookup_known_commands"},
      {"x::y", CaseType::Unknown, "unknown", "x::y"},
      {"a<b>&\"c\"", CaseType::Unit, "unit", "a&lt;b&gt;&amp;&quot;c&quot;"},
  };
  // Each row needs its own run, because the document appears only at end().
  for (const Naming& n : table) {
    const CaseDescriptor c = make_case(n.name, n.type);
    JunitRun r;
    r.run.start(1);
    r.run.result(c, passed());
    r.run.end();
    EXPECT_EQ(r.output.text,
              fmt::format(R"({}{}<testcase classname="{}" name="{}" time="0"/>{})", kDeclaration,
                          suite_start(0, 1, 0), n.class_name, n.case_name, kSuiteEnd))
        << n.name;
  }
}

// A Junit listing writes the same text a pretty listing does: one "name: test" line, a blank line,
// then the totals.
TEST(JunitListing, UsesThePrettyListing) {
  StringOutput output;
  auto report = report_for(settings_for(OutputFormat::Junit), output, true);
  list_cases(*report, std::span(kProgramCases).first(1));
  EXPECT_EQ(output.text, "all_retail_dual_did_mappers_parse: test\n\n1 test, 0 benchmarks\n");
}

// What an XML reader gives back for character data: line ends normalised.
std::string as_parsed(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A carriage return becomes a line feed, as an XML parser's end-of-line handling does.
    if (text[i] == '\r') {
      out += '\n';
      // Skipping the line feed after a carriage return turns a CRLF pair into a single line feed.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Output with every byte value, the sequences the CDATA chain rewrites and
// names and notes full of markup: the document must stay one well-formed line
// and give back the same text.
TEST(JunitReport, DocumentIsReadByXmllint) {
  // The test fails rather than being skipped when xmllint is missing.
  ASSERT_TRUE(tool_available("xmllint")) << "xmllint is needed to check the junit report";
  std::string every_byte;
  // All 256 byte values, including control bytes and bytes that are not UTF-8 on their own.
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  // Puts the CDATA terminator and "<?" in the middle of the text and next to line feeds, on both
  // sides of the full byte run.
  const std::string hostile_output =
      every_byte + "]]> <? <![CDATA[]]> ]]]]> <?xml?>\n\n]]>\n<?\n" + every_byte;
  const std::string note = "a & b < c > d \"e\" 'f'\nsecond\tline \x1B[0m";
  // A literal line feed in an attribute would be read back as a space, so the name check further
  // down only passes if the report writes it as a character reference.
  const CaseDescriptor odd = make_case("<odd> & \"name\"\n", CaseType::Unit);

  RunSettings settings = settings_for(OutputFormat::Junit);
  settings.show_output = true;
  JunitRun r(settings);
  r.run.start(3);
  // 1e-7 seconds must be written in fixed notation as "0.0000001", and 1e21 as all of its digits,
  // with no exponent.
  r.run.result(odd, failed_with_note(note), hostile_output, Seconds(1e-7));
  r.run.result(kSweep, passed(), "\n<?>]]>", Seconds(1e21));
  r.run.result(kLookup, failed(), hostile_output);
  r.run.end();

  // Exactly one line feed, the one from kSuiteEnd, so every line feed in output, names and notes
  // was written as a reference.
  EXPECT_EQ(std::count(r.output.text.begin(), r.output.text.end(), '\n'), 1);
  // "-" makes xmllint read the document from standard input; status 0 means it parsed.
  const CommandResult lint = run_with_input("xmllint --noout -", r.output.text);
  ASSERT_EQ(lint.status, 0) << lint.output;

  // xmllint ends what it prints with a line feed of its own.
  const auto xpath = [&](const std::string& expression) {
    // The expression sits in single quotes for the shell; none of the expressions used here
    // contains one.
    CommandResult found = run_with_input("xmllint --xpath '" + expression + "' -", r.output.text);
    EXPECT_EQ(found.status, 0) << expression;
    if (found.output.ends_with('\n')) found.output.pop_back();
    return found;
  };
  // The parser hands back carriage returns as line feeds, so the expected text gets the same
  // normalisation after xml_chars. The note holds no carriage return, so it is compared after
  // xml_chars alone.
  const std::string expected_output = as_parsed(xml_chars(hostile_output));
  EXPECT_EQ(xpath("string(//testcase[1]/system-out)").output, expected_output);
  // The leading line feed and the "]]>" come back unchanged.
  EXPECT_EQ(xpath("string(//testcase[2]/system-out)").output, "\n<?>]]>");
  EXPECT_EQ(xpath("string(//testcase[3]/system-out)").output, expected_output);
  EXPECT_EQ(xpath("string(//testcase[1]/failure/@message)").output, xml_chars(note));
  // The odd name has no "::", so its unit class is "unit".
  EXPECT_EQ(xpath("string(//testcase[1]/@classname)").output, "unit");
  EXPECT_EQ(xpath("string(//testcase[1]/@name)").output, "<odd> & \"name\"\n");
  EXPECT_EQ(xpath("string(//testcase[1]/@time)").output, "0.0000001");
  EXPECT_EQ(xpath("string(//testcase[2]/@time)").output, "1000000000000000000000");
  // Two failures: the odd case with a note, and kLookup.
  EXPECT_EQ(xpath("string(//testsuite/@failures)").output, "2");
}

}  // namespace
}  // namespace case_runner
