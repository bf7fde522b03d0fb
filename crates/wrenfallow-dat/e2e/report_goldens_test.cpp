// The parity program's report surface as a user sees it: for each command
// line below, the real program's standard output, standard error, log file
// and exit status, compared byte for byte with the goldens in golden/ after
// the harness's masks (elapsed and case times, thread identifiers, the
// runner's own source lines, escape bytes shown as {ESC}).
//
// Golden placeholders, filled in before comparing:
//   @SUMMARY@          the sweep's summary line for the sample archive, counted
//                      from the generator's record list (so the program is
//                      checked against what the generator put in, not against
//                      what the library reads back)
//   @OPEN_FAILURE_AT@  line:column of the sweep's failed open, read from the
//                      sweep's source (GCC records a call at its opening
//                      parenthesis), so the position is checked exactly
//                      without the golden breaking on every edit above it

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixture_archives.hpp"
#include "portal_like_archive.hpp"
#include "test_harness/scratch_directory.hpp"
#include "test_harness/child_process.hpp"
#include "test_harness/golden_file.hpp"
#include "test_harness/report_masks.hpp"

namespace parity_tests {

using test_harness::ScratchDirectory;
namespace {

namespace fs = std::filesystem;
namespace sample = wrenfallow::dat::sample;
using test_harness::EnvironmentSetting;
using test_harness::ProcessRun;

const fs::path kProgram = PARITY_PROGRAM_PATH;
const fs::path kSampleArchive = SAMPLE_ARCHIVE_PATH;
const fs::path kGoldenDir = GOLDEN_DIR;
const fs::path kSweepSource = fs::path(WRENFALLOW_SOURCE_ROOT) / "crates/wrenfallow-dat/tests/dual_did_mapper_parity.cpp";

// Results of parallel runs come in completion order: their per-case lines
// are compared as a set.
enum class Order { Exact, Set };

// Stand-ins for values known only when the test runs.
constexpr std::string_view kCorrupt = "{corrupt}";  // WRENFALLOW_PORTAL_DAT at a 10-byte file
constexpr std::string_view kLog = "{log}";          // the log file's path
constexpr std::string_view kMissingFolderLog = "{missing folder log}";

const EnvironmentSetting kUnlock{"WRENFALLOW_TEST_UNSTABLE", "1"};
const EnvironmentSetting kNoTime{"WRENFALLOW_TEST_TIME_INTEGRATION", "0,0"};
const EnvironmentSetting kColourTerm{"TERM", "xterm-256color"};

struct GoldenCase {
  std::string stem;
  int status;
  Order order;
  std::vector<EnvironmentSetting> settings;
  std::vector<std::string> args;
};

std::vector<std::string> z(std::vector<std::string> args) {
  args.insert(args.begin(), {"-Z", "unstable-options"});
  return args;
}

const EnvironmentSetting kCorruptSetting{"WRENFALLOW_PORTAL_DAT", std::string(kCorrupt)};

// clang-format off
const std::vector<GoldenCase> kGoldenCases = {
    // All four cases passing.
    {"pretty_parallel", 0, Order::Set, {}, {}},
    {"pretty_sequential", 0, Order::Exact, {}, {"--test-threads=1"}},
    {"pretty_sequential", 0, Order::Exact, {}, {"--bench", "--test", "--test-threads=1"}},
    {"terse_parallel", 0, Order::Exact, {}, {"-q", "--test-threads=4"}},
    {"terse_sequential", 0, Order::Exact, {}, {"--format=terse", "--test-threads=1"}},
    {"json_parallel", 0, Order::Set, {kUnlock}, z({"--format=json", "--test-threads=4"})},
    {"json_sequential", 0, Order::Exact, {kUnlock}, z({"--format=json", "--test-threads=1"})},
    {"junit_parallel", 0, Order::Set, {kUnlock}, z({"--format=junit", "--test-threads=4"})},
    {"junit_sequential", 0, Order::Exact, {kUnlock}, z({"--format=junit", "--test-threads=1"})},
    // Captured output of passing cases shown.
    {"pretty_show_output", 0, Order::Exact, {}, {"--show-output", "--test-threads=1"}},
    {"pretty_show_output_parallel", 0, Order::Set, {}, {"--show-output", "--test-threads=4"}},
    {"terse_show_output", 0, Order::Exact, {}, {"--show-output", "--format=terse", "--test-threads=1"}},
    {"json_show_output", 0, Order::Exact, {kUnlock}, z({"--show-output", "--format=json", "--test-threads=1"})},
    {"junit_show_output", 0, Order::Exact, {kUnlock}, z({"--show-output", "--format=junit", "--test-threads=1"})},
    // Capture off: the case's own line lands inside its result line.
    {"pretty_no_capture", 0, Order::Exact, {}, {"--no-capture", "--test-threads=1"}},
    {"pretty_no_capture", 0, Order::Exact, {}, {"--nocapture", "--test-threads=1"}},
    {"pretty_no_capture", 0, Order::Exact, {{"WRENFALLOW_TEST_NOCAPTURE", "1"}}, {"--test-threads=1"}},
    {"pretty_sequential", 0, Order::Exact, {{"WRENFALLOW_TEST_NOCAPTURE", "0"}}, {"--test-threads=1"}},
    // The sweep failing on an archive it cannot open.
    {"pretty_failing_sequential", 101, Order::Exact, {kCorruptSetting}, {"--test-threads=1"}},
    {"pretty_failing_parallel", 101, Order::Set, {kCorruptSetting}, {"--test-threads=4"}},
    {"terse_failing_sequential", 101, Order::Exact, {kCorruptSetting}, {"-q", "--test-threads=1"}},
    {"json_failing_sequential", 101, Order::Exact, {kCorruptSetting, kUnlock}, z({"--format=json", "--test-threads=1"})},
    {"junit_failing_sequential", 101, Order::Exact, {kCorruptSetting, kUnlock}, z({"--format=junit", "--test-threads=1"})},
    // Capture off: the failure report goes to standard error.
    {"pretty_failing_no_capture", 101, Order::Exact, {kCorruptSetting}, {"--no-capture", "--test-threads=1"}},
    {"pretty_failing_sequential", 101, Order::Exact, {kCorruptSetting, {"WRENFALLOW_BACKTRACE", "0"}}, {"--test-threads=1"}},
    // Runs that select nothing.
    {"pretty_selects_nothing", 0, Order::Exact, {}, {"--exact", "lookup_known_commands"}},
    {"pretty_selects_nothing", 0, Order::Exact, {}, {"--ignored"}},
    {"terse_selects_nothing", 0, Order::Exact, {}, {"-q", "no_such_case"}},
    {"json_selects_nothing", 0, Order::Exact, {kUnlock}, z({"--format=json", "--skip", ""})},
    {"junit_selects_nothing", 0, Order::Exact, {kUnlock}, z({"--format=junit", "--skip", "motion", "--skip", "all_retail"})},
    // --bench alone: every case reported ignored, none run.
    {"pretty_bench", 0, Order::Set, {}, {"--bench"}},
    {"terse_bench", 0, Order::Exact, {}, {"-q", "--bench"}},
    {"json_bench", 0, Order::Exact, {kUnlock}, z({"--format=json", "--bench", "--test-threads=1"})},
    {"junit_bench", 0, Order::Exact, {kUnlock}, z({"--format=junit", "--bench"})},
    // Listings.
    {"list_pretty", 0, Order::Exact, {}, {"--list"}},
    {"list_pretty", 0, Order::Exact, {{"WRENFALLOW_TEST_THREADS", "abc"}}, {"--list"}},
    {"list_pretty", 0, Order::Exact, {kUnlock}, z({"--list", "--format=junit"})},
    {"list_pretty_filtered", 0, Order::Exact, {}, {"--list", "motion", "--skip", "lookup"}},
    {"list_pretty_filtered", 0, Order::Exact, {kUnlock}, z({"--list", "--format=junit", "motion", "--skip", "lookup"})},
    {"list_pretty_nothing", 0, Order::Exact, {}, {"--list", "--exact", "lookup_known_commands"}},
    {"list_terse", 0, Order::Exact, {}, {"--list", "-q"}},
    {"list_terse_filtered", 0, Order::Exact, {}, {"--list", "--format=terse", "motion", "--skip", "lookup"}},
    {"list_terse_nothing", 0, Order::Exact, {}, {"--list", "-q", "no_such_case"}},
    {"list_json", 0, Order::Exact, {kUnlock}, z({"--list", "--format=json"})},
    {"list_json_filtered", 0, Order::Exact, {kUnlock}, z({"--list", "--format=json", "motion", "--skip", "lookup"})},
    {"list_json_nothing", 0, Order::Exact, {kUnlock}, z({"--list", "--format=json", "--exact", "lookup_known_commands"})},
    // Time options.
    {"pretty_report_time", 0, Order::Exact, {kUnlock}, z({"--report-time", "--test-threads=1"})},
    {"terse_sequential", 0, Order::Exact, {kUnlock}, z({"--report-time", "--format=terse", "--test-threads=1"})},
    {"json_report_time", 0, Order::Exact, {kUnlock}, z({"--report-time", "--format=json", "--test-threads=1"})},
    {"junit_report_time", 0, Order::Exact, {kUnlock}, z({"--report-time", "--format=junit", "--test-threads=1"})},
    // A zero critical time makes every case exceed its limit.
    {"pretty_ensure_time", 101, Order::Exact, {kUnlock, kNoTime}, z({"--ensure-time", "--test-threads=1"})},
    {"terse_ensure_time", 101, Order::Exact, {kUnlock, kNoTime}, z({"--ensure-time", "-q", "--test-threads=1"})},
    {"json_ensure_time", 101, Order::Exact, {kUnlock, kNoTime}, z({"--ensure-time", "--format=json", "--test-threads=1"})},
    {"junit_ensure_time", 101, Order::Exact, {kUnlock, kNoTime}, z({"--ensure-time", "--format=junit", "--test-threads=1"})},
    // Coloured times: every time at or above a zero warn time is yellow, at
    // or above a zero critical time red.
    {"pretty_report_time_warn_colour", 0, Order::Exact,
     {kUnlock, kColourTerm, {"WRENFALLOW_TEST_TIME_INTEGRATION", "0,3600000"}},
     z({"--report-time", "--color=always", "--test-threads=1"})},
    {"pretty_report_time_critical_colour", 0, Order::Exact, {kUnlock, kColourTerm, kNoTime},
     z({"--report-time", "--color=always", "--test-threads=1"})},
    // Shuffled order: the same seed gives the same order, by flag or variable.
    {"pretty_shuffle_seed_42", 0, Order::Exact, {kUnlock}, z({"--shuffle-seed", "42", "--test-threads=1"})},
    {"json_shuffle_seed_42", 0, Order::Exact, {kUnlock, {"WRENFALLOW_TEST_SHUFFLE_SEED", "42"}},
     z({"--format=json", "--test-threads=1"})},
    // Log file.
    {"logfile_run", 0, Order::Exact, {}, {"--logfile", std::string(kLog), "--test-threads=1"}},
    {"logfile_failing_timed", 101, Order::Exact, {kCorruptSetting, kUnlock},
     z({"--report-time", "--format=json", "--logfile", std::string(kLog), "--test-threads=1"})},
    {"logfile_listing", 0, Order::Exact, {}, {"--list", "--logfile", std::string(kLog)}},
    {"logfile_unwritable", 101, Order::Exact, {}, {"--logfile", std::string(kMissingFolderLog)}},
    // Help.
    {"help", 0, Order::Exact, {}, {"--help"}},
    {"help", 0, Order::Exact, {}, {"-h", "--color=purple"}},
    // Settings from the environment stop the process with a failure report
    // of the main thread on standard error.
    {"thread_count_variable", 101, Order::Exact, {{"WRENFALLOW_TEST_THREADS", "abc"}}, {}},
    {"duration_variable", 101, Order::Exact, {kUnlock, {"WRENFALLOW_TEST_TIME_UNIT", "500"}}, z({"--report-time"})},
};

// A command line the runner rejects: exactly "error: MESSAGE" and a line
// feed on standard error, nothing on standard output, status 101.
struct RejectedCase {
  std::string message;
  std::vector<EnvironmentSetting> settings;
  std::vector<std::string> args;
};

const std::vector<RejectedCase> kRejectedCases = {
    {"Unrecognized option: 'frobnicate'", {}, {"--frobnicate"}},
    {"Option 'exact' given more than once", {}, {"--exact", "--exact"}},
    {"Option 'exact' does not take an argument", {}, {"--exact=1"}},
    {"Argument to option 'format' missing", {}, {"--format"}},
    {"Argument to option 'skip' missing", {}, {"--help", "--skip"}},
    {"the options --include-ignored and --ignored are mutually exclusive", {}, {"--include-ignored", "--ignored"}},
    {"argument for --test-threads must not be 0", {}, {"--test-threads=0"}},
    {"argument for --test-threads must be a number > 0 (error: invalid digit found in string)", {}, {"--test-threads=-2"}},
    {"argument for --color must be auto, always, or never (was purple)", {}, {"--color=purple"}},
    {R"(The "json" format is only accepted on the nightly compiler with -Z unstable-options)", {}, {"--format=json"}},
    {"the option `Z` is only accepted on the nightly compiler", {}, z({})},
    {R"(The "fail-fast" flag is only accepted on the nightly compiler with -Z unstable-options)", {kUnlock}, {"--fail-fast"}},
    {"argument for --shuffle-seed must be a number (error: number too large to fit in target type)", {kUnlock},
     z({"--shuffle-seed", "18446744073709551616"})},
};
// clang-format on

// Where the sweep's failed open is reported: the line of its only call of
// case_runner::fail("open portal.dat: ", and the column of that call's
// opening parenthesis.
std::string open_failure_position() {
  const std::string_view callee = "case_runner::fail";
  const std::string call = std::string(callee) + R"((")" + "open portal.dat: " + R"(")";
  std::ifstream source(kSweepSource);
  std::string found;
  int matches = 0;
  int i = 0;
  for (std::string line; std::getline(source, line);) {
    ++i;
    const std::size_t at = line.find(call);
    if (at == std::string::npos) continue;
    ++matches;
    found = std::to_string(i) + ":" + std::to_string(at + callee.size() + 1);
  }
  EXPECT_EQ(matches, 1) << "expected exactly one line with " << call << " in " << kSweepSource;
  return found;
}

std::string without_line_feed(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

class ReportGoldens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    ASSERT_TRUE(fs::exists(kSampleArchive)) << kSampleArchive;
    std::ofstream(corrupt_) << "ten bytes.";
    placeholders_ = {{"SUMMARY", without_line_feed(summary_line(sample::dual_did_mapper_records(sample::kSampleShape)))},
                     {"OPEN_FAILURE_AT", open_failure_position()}};
  }

  // The stand-ins of a case's settings and arguments made real.
  std::string resolve(const std::string& text) const {
    if (text == kCorrupt) return corrupt_.string();
    if (text == kLog) return log_.string();
    if (text == kMissingFolderLog) return (scratch_.path() / "no/such/folder/run.log").string();
    return text;
  }

  // The program as a user's shell starts it: named dual_did_mapper_parity
  // (the help text shows it), pointed at the sample archive unless the case
  // says otherwise, with no terminal setting of the developer's.
  ProcessRun run(const std::vector<EnvironmentSetting>& settings, const std::vector<std::string>& args) const {
    test_harness::ProcessOptions options;
    options.invocation_name = "dual_did_mapper_parity";
    options.scrub_terminal = true;
    options.settings.emplace_back("WRENFALLOW_PORTAL_DAT", kSampleArchive.string());
    for (const auto& [name, value] : settings) options.settings.emplace_back(name, resolve(value));
    for (const std::string& arg : args) options.args.push_back(resolve(arg));
    return test_harness::run_process(kProgram, options);
  }

  // What a reader of the test log needs to repeat a case by hand.
  static std::string describe(const std::vector<EnvironmentSetting>& settings, const std::vector<std::string>& args) {
    std::string text;
    for (const auto& [name, value] : settings) text.append(name).append("=").append(value).append(" ");
    text += "dual_did_mapper_parity";
    for (const std::string& arg : args) text += " '" + arg + "'";
    return text;
  }

  // One stream against golden/STEM.SUFFIX (empty when that file does not
  // exist and the stream is not standard output).
  void expect_stream(const GoldenCase& c, std::string_view suffix, Order order, const std::string& actual) const {
    const fs::path golden = kGoldenDir / (c.stem + "." + std::string(suffix));
    std::optional<std::string> expected = test_harness::read_text_file(golden);
    if (!expected) {
      ASSERT_NE(suffix, "out") << "no golden " << golden;
      expected = "";
    }
    std::string wanted = test_harness::fill_placeholders(*expected, placeholders_);
    std::string got = test_harness::mask_run_details(actual);
    if (order == Order::Set) {
      wanted = test_harness::sort_case_lines(wanted);
      got = test_harness::sort_case_lines(got);
    }
    EXPECT_EQ(got, wanted) << c.stem << "." << suffix << " [" << describe(c.settings, c.args) << "]";
  }

  ScratchDirectory scratch_;
  fs::path corrupt_ = scratch_.path() / "ten_bytes.dat";
  fs::path log_ = scratch_.path() / "run.log";
  std::vector<test_harness::Placeholder> placeholders_;
};

TEST_F(ReportGoldens, EveryCommandLinePrintsItsGoldens) {
  for (const GoldenCase& c : kGoldenCases) {
    // The log file holds stale text before every case: the program must
    // replace it.
    std::ofstream(log_) << "stale text the run must replace\n";
    const ProcessRun result = run(c.settings, c.args);
    const std::string label = c.stem + " [" + describe(c.settings, c.args) + "]";
    ASSERT_EQ(result.spawn_error, "") << label;
    EXPECT_EQ(result.exit_status, c.status) << label << ": " << test_harness::describe_ending(result);
    expect_stream(c, "out", c.order, result.out);
    expect_stream(c, "err", Order::Exact, result.err);
    if (fs::exists(kGoldenDir / (c.stem + ".log"))) {
      expect_stream(c, "log", c.order, test_harness::read_text_file(log_).value_or("(no log file)"));
    }
  }
}

TEST_F(ReportGoldens, RejectedCommandLinesSayWhyOnStandardError) {
  for (const RejectedCase& c : kRejectedCases) {
    const ProcessRun result = run(c.settings, c.args);
    const std::string label = describe(c.settings, c.args);
    EXPECT_EQ(result.exit_status, 101) << label << ": " << test_harness::describe_ending(result);
    EXPECT_EQ(result.err, "error: " + c.message + "\n") << label;
    EXPECT_EQ(result.out, "") << label;
  }
}

}  // namespace
}  // namespace parity_tests
