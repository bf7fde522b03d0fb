// The log file: created empty, one plain line per result or listed case, and
// its place relative to the report's own output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report_test_support.hpp"

namespace case_runner {
namespace {

using namespace report_testing;
namespace fs = std::filesystem;

// Reads in binary mode so the bytes compared are exactly those in the file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each test gets a fresh directory from mkdtemp, and TearDown removes it with everything in it.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/case_runner_log_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_path_ = dir_ / "run.log";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Settings for `format` with the log going to run.log in this test's directory.
  RunSettings logged(OutputFormat format) const {
    RunSettings settings = settings_for(format);
    settings.logfile = log_path_.string();
    return settings;
  }

  fs::path dir_;
  fs::path log_path_;
};

// Records, with every write, what the log file held at that moment.
class SnapshotOutput final : public ReportOutput {
 public:
  explicit SnapshotOutput(fs::path log) : log_(std::move(log)) {}
  // Reads the whole log file on every write, so each record shows whether the log was written
  // before the report's own text.
  WriteResult write(std::string_view bytes) override {
    writes.push_back({std::string(bytes), read_file(log_)});
    return {};
  }
  bool is_terminal() const override { return false; }

  struct Write {
    std::string text;
    std::string log_then;
  };
  std::vector<Write> writes;

 private:
  fs::path log_;
};

// Each line is the outcome, then ": reason" or ": note" or a parenthesised time-limit remark, then
// the name, then the time in angle brackets with three decimals when a duration was given.
// Captured output is never logged, and 1.0005 s shows as <1.000s> and 0.0001 s as <0.000s>.
TEST_F(LogFileTest, OneLinePerResultWithEveryOutcomeText) {
  RunSettings settings = logged(OutputFormat::Pretty);
  settings.time_options = TimeOptions{};
  StringOutput output;
  auto report = report_for(settings, output, true);
  ASSERT_NE(report, nullptr);
  RunDriver run(*report, 7);
  const CaseDescriptor skipped = ignored_case("skipped");
  const CaseDescriptor skipped_why = ignored_case("skipped_why", "needs data");
  const CaseDescriptor quick = make_case("quick");
  run.start(7);
  run.result(kSweep, passed(), "output is not logged\n", Seconds(0.5));
  run.result(kLookup, failed());
  run.result(kClassify, failed_with_note("panicked after reporting success"));
  run.result(kTableOrder, failed_time_limit(), "", Seconds(1.0005));
  run.result(skipped, ignored());
  run.result(skipped_why, ignored());
  run.result(quick, passed(), "", Seconds(0.0001));
  run.end();
  EXPECT_EQ(read_file(log_path_),
            "ok all_retail_dual_did_mappers_parse <0.500s>\n"
            "failed common::motion_command_names::tests::lookup_known_commands\n"
            "failed: panicked after reporting success "
            "common::motion_command_names::tests::classify_known_commands\n"
            "failed (time limit exceeded) "
            "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search "
            "<1.000s>\n"
            "ignored skipped\n"
            "ignored: needs data skipped_why\n"
            "ok quick <0.000s>\n");
}

// Expects two writes, one at start and one for the result. The log is empty at the first and
// already holds the result line at the second.
TEST_F(LogFileTest, ResultIsLoggedBeforeTheReportShowsIt) {
  SnapshotOutput output(log_path_);
  auto report = report_for(logged(OutputFormat::Pretty), output, /*multi_threaded=*/true);
  RunDriver run(*report, 4);
  run.start(1);
  run.result(kSweep, passed());
  ASSERT_EQ(output.writes.size(), 2u);
  EXPECT_EQ(output.writes[0].log_then, "") << "the file exists, empty, from the start";
  EXPECT_EQ(output.writes[1].text, "test all_retail_dual_did_mappers_parse ... ok\n");
  EXPECT_EQ(output.writes[1].log_then, "ok all_retail_dual_did_mappers_parse\n");
}

// One row: the format, and the log contents expected at each write the report makes.
struct ListingOrder {
  OutputFormat format;
  std::vector<std::string> log_at_each_write;
};

// When a case is listed, its log line appears only after the report writes that case's own line.
// The Pretty listing makes three writes; Json makes one discovery write first, so it makes four.
TEST_F(LogFileTest, ListedCaseIsLoggedAfterTheReportLine) {
  const std::string first = "test all_retail_dual_did_mappers_parse\n";
  const std::string both =
      first + "test common::motion_command_names::tests::classify_known_commands\n";
  const std::vector<ListingOrder> table = {
      // two case lines, the totals
      {OutputFormat::Pretty, {"", first, both}},
      // discovery, two case lines, completed
      {OutputFormat::Json, {"", "", first, both}},
  };
  for (const ListingOrder& t : table) {
    SnapshotOutput output(log_path_);
    RunSettings settings = logged(t.format);
    settings.list = true;
    auto report = report_for(settings, output, true);
    list_cases(*report, std::span(kProgramCases).first(2));
    std::vector<std::string> log_at_each_write;
    log_at_each_write.reserve(output.writes.size());
    for (const auto& w : output.writes) log_at_each_write.push_back(w.log_then);
    EXPECT_EQ(log_at_each_write, t.log_at_each_write);
    EXPECT_EQ(read_file(log_path_), both);
  }
}

// The log is truncated as soon as the report is made, before any run starts, and nothing goes to
// the report's output.
TEST_F(LogFileTest, ExistingFileIsReplacedWhenTheReportIsMade) {
  std::ofstream(log_path_) << "an earlier run's log\n";
  StringOutput output;
  auto report = report_for(logged(OutputFormat::Terse), output, false);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(read_file(log_path_), "");
  EXPECT_EQ(output.text, "");
}

// One row: a label, a log path that cannot be created, and the error's expected debug text.
struct CreateFailure {
  std::string label;
  std::string path;  // relative to the test's directory
  std::string expected_debug;
};

TEST_F(LogFileTest, FileThatCannotBeCreatedIsAnError) {
  // Makes the second row's path an existing directory.
  fs::create_directory(dir_ / "a_directory");
  const std::vector<CreateFailure> table = {
      {"missing directory", "missing/run.log",
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {"a directory", "a_directory",
       R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
  };
  for (const CreateFailure& f : table) {
    RunSettings settings = settings_for(OutputFormat::Pretty);
    settings.logfile = (dir_ / f.path).string();
    StringOutput output;
    // Calls make_run_report directly instead of report_for so the returned error can be checked.
    auto report = make_run_report(settings, output, MapEnvironment(), true);
    ASSERT_FALSE(report.has_value()) << f.label;
    EXPECT_EQ(report.error().debug(), f.expected_debug) << f.label;
  }
}

// A full device refuses the log line; the result is then not shown either.
TEST_F(LogFileTest, FailedLogWriteIsReturned) {
  // Writes to /dev/full fail with "No space left on device", so the test is skipped where the
  // device does not exist.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  RunSettings settings = settings_for(OutputFormat::Pretty);
  settings.logfile = "/dev/full";
  StringOutput output;
  auto report = report_for(settings, output, true);
  ASSERT_NE(report, nullptr);
  // A passed result with no duration and empty output, given straight to case_result with a fresh
  // RunState and no driver.
  CompletedCase done{&kSweep, passed(), std::nullopt, ""};
  RunState state;
  const WriteResult written = report->case_result(done, state);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().debug(),
            R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })");
  // The failed log write stops the result before anything reaches the output.
  EXPECT_EQ(output.text, "");
}

}  // namespace
}  // namespace case_runner
