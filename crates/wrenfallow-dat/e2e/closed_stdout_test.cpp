// A run whose standard output was closed before it started must fail its
// first report write with "Bad file descriptor" and status 101, also when a
// log file is set, which must never take over descriptor 1 and receive the
// report in its place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_harness/scratch_directory.hpp"
#include "test_harness/child_process.hpp"
#include "test_harness/golden_file.hpp"

namespace parity_tests {

using test_harness::ScratchDirectory;
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = PARITY_PROGRAM_PATH;
const fs::path kSampleArchive = SAMPLE_ARCHIVE_PATH;

constexpr std::string_view kBadDescriptor =
    R"(error: io error when listing tests: Os { code: 9, kind: Uncategorized, message: "Bad file descriptor" })";
// The deprecation warning ends without a line feed: the error follows on the
// same line.
constexpr std::string_view kLogfileWarning = "warning: `--logfile` is deprecated";

TEST(ClosedStandardOutput, FirstReportWriteFailsAndNothingElseTakesItsPlace) {
  const ScratchDirectory scratch;
  const std::string log = (scratch.path() / "run.log").string();
  struct Case {
    std::string label;
    std::vector<std::string> args;
    bool with_log;
  };
  const std::vector<Case> cases = {
      {"run", {"--test-threads=1"}, false},
      {"run with a log file", {"--logfile", log, "--test-threads=1"}, true},
      {"listing", {"--list"}, false},
      {"listing with a log file", {"--list", "--logfile", log}, true},
  };
  for (const Case& c : cases) {
    fs::remove(log);
    test_harness::ProcessOptions options;
    options.args = c.args;
    options.settings = {{"WRENFALLOW_PORTAL_DAT", kSampleArchive.string()}};
    options.standard_output = test_harness::StandardOutput::Closed;
    const test_harness::ProcessRun run = test_harness::run_process(kProgram, options);
    EXPECT_EQ(run.exit_status, 101) << c.label << ": " << test_harness::describe_ending(run);
    const std::string expected_err =
        (c.with_log ? std::string(kLogfileWarning) : std::string()) + std::string(kBadDescriptor) + "\n";
    EXPECT_EQ(run.err, expected_err) << c.label;
    EXPECT_EQ(test_harness::read_text_file(log).value_or(""), "") << c.label << ": the log file got the report";
  }
}

}  // namespace
}  // namespace parity_tests
