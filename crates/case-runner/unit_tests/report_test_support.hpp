#pragma once

// Shared fixtures of the report tests: an output that collects what a report
// writes, the program's four cases, and a driver that keeps the run state the
// way the scheduler does and feeds a report its events.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "case_runner/report.hpp"

namespace case_runner::report_testing {

using Seconds = std::chrono::duration<double>;

// Collects every write; can be told to fail from a given write on.
class StringOutput final : public ReportOutput {
 public:
  explicit StringOutput(bool terminal = false) : terminal_(terminal) {}

  WriteResult write(std::string_view bytes) override {
    if (fail_from_ && writes_ >= *fail_from_) {
      return std::unexpected(wrenfallow::io::IoError::from_errno(EPIPE));
    }
    ++writes_;
    text += bytes;
    return {};
  }
  bool is_terminal() const override { return terminal_; }

  // Every write from the `n`-th (counting from 0) on fails with EPIPE.
  void fail_from_write(std::size_t n) { fail_from_ = n; }

  std::string text;

 private:
  bool terminal_;
  std::size_t writes_ = 0;
  std::optional<std::size_t> fail_from_;
};

// A case of `type` named `name`, with every other field at its default.
constexpr CaseDescriptor make_case(std::string_view name, CaseType type = CaseType::Integration) {
  CaseDescriptor c;
  c.name = name;
  c.case_type = type;
  return c;
}

// An ignored case, with an ignore reason when `reason` is not empty.
constexpr CaseDescriptor ignored_case(std::string_view name, std::string_view reason = {}) {
  CaseDescriptor c = make_case(name);
  c.ignored = true;
  if (!reason.empty()) c.ignore_reason = reason;
  return c;
}

constexpr CaseDescriptor program_case(std::string_view name, std::string_view file,
                                      std::size_t line, std::size_t start_col,
                                      std::size_t end_col) {
  CaseDescriptor c = make_case(name);
  c.source_file = file;
  c.start_line = line;
  c.start_col = start_col;
  c.end_line = line;
  c.end_col = end_col;
  return c;
}

// The program's registry, in its order.
inline constexpr std::array<CaseDescriptor, 4> kProgramCases = {
    program_case("all_retail_dual_did_mappers_parse",
                 "crates/wrenfallow-dat/tests/dual_did_mapper_parity", 14, 4, 37),
    program_case("common::motion_command_names::tests::classify_known_commands",
                 "crates/wrenfallow-dat/tests/common/motion_command_names", 577, 8, 31),
    program_case("common::motion_command_names::tests::lookup_known_commands",
                 "crates/wrenfallow-dat/tests/common/motion_command_names", 565, 8, 29),
    program_case("common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
                 "crates/wrenfallow-dat/tests/common/motion_command_names", 551, 8, 50),
};
inline const CaseDescriptor& kSweep = kProgramCases[0];
inline const CaseDescriptor& kClassify = kProgramCases[1];
inline const CaseDescriptor& kLookup = kProgramCases[2];
inline const CaseDescriptor& kTableOrder = kProgramCases[3];

inline Outcome passed() { return {OutcomeKind::Passed, ""}; }
inline Outcome failed() { return {OutcomeKind::Failed, ""}; }
inline Outcome failed_with_note(std::string note) {
  return {OutcomeKind::FailedWithNote, std::move(note)};
}
inline Outcome failed_time_limit() { return {OutcomeKind::FailedTimeLimit, ""}; }
inline Outcome ignored() { return {OutcomeKind::Ignored, ""}; }

// Settings for one format; everything else at its default.
inline RunSettings settings_for(OutputFormat format) {
  RunSettings settings;
  settings.format = format;
  settings.colour = ColourSetting::Never;
  return settings;
}

inline std::unique_ptr<RunReport> report_for(const RunSettings& settings, ReportOutput& output,
                                             bool multi_threaded) {
  // The process environment: colour tests set TERM there.
  auto report = make_run_report(settings, output, ProcessEnvironment(), multi_threaded);
  EXPECT_TRUE(report.has_value()) << report.error().debug();
  return report ? std::move(*report) : nullptr;
}

// Plays the scheduler: keeps the tallies and lists as results come in and
// hands each event to the report, expecting every write to succeed.
class RunDriver {
 public:
  RunDriver(RunReport& report, std::size_t registry_size)
      : report_(report), registry_size_(registry_size) {}

  void start(std::size_t selected, std::optional<std::uint64_t> seed = std::nullopt) {
    state_.total = selected;
    state_.filtered_out = registry_size_ - selected;
    expect_ok(report_.run_start(selected, seed));
  }

  void case_start(const CaseDescriptor& c) { expect_ok(report_.case_start(c)); }
  void long_running(const CaseDescriptor& c) { expect_ok(report_.long_running(c)); }

  void result(const CaseDescriptor& c, Outcome outcome, std::string output = "",
              std::optional<Seconds> time = std::nullopt) {
    CompletedCase done{&c, std::move(outcome), time, std::move(output)};
    record(done);
    expect_ok(report_.case_result(done, state_));
  }

  // A sequential run's step: announce the case, then report its result.
  void run_one(const CaseDescriptor& c, Outcome outcome, std::string output = "",
               std::optional<Seconds> time = std::nullopt) {
    case_start(c);
    result(c, std::move(outcome), std::move(output), time);
  }

  void end(Seconds elapsed = Seconds(0.05)) {
    state_.elapsed = elapsed;
    expect_ok(report_.run_end(state_));
  }

 private:
  static void expect_ok(const WriteResult& written) {
    EXPECT_TRUE(written.has_value()) << written.error().debug();
  }

  void record(const CompletedCase& done) {
    switch (done.outcome.kind) {
      case OutcomeKind::Passed:
        ++state_.passed;
        state_.passes.push_back(done);
        break;
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithNote:
        ++state_.failed;
        state_.failures.push_back(done);
        break;
      case OutcomeKind::FailedTimeLimit:
        ++state_.failed;
        state_.time_failures.push_back(done);
        break;
      case OutcomeKind::Ignored:
        ++state_.ignored;
        state_.ignores.push_back(done);
        break;
    }
  }

  RunReport& report_;
  std::size_t registry_size_;
  RunState state_;
};

// A listing of `cases` through `report`, the way the runner produces one.
inline void list_cases(RunReport& report, std::span<const CaseDescriptor> cases) {
  EXPECT_TRUE(report.listing_start().has_value());
  ListingCounts counts;
  for (const CaseDescriptor& c : cases) {
    EXPECT_TRUE(report.listed_case(c).has_value());
    ++counts.tests;
    if (c.ignored) ++counts.ignored;
  }
  EXPECT_TRUE(report.listing_end(counts).has_value());
}

// Runs `command` with `input` on its standard input through a temporary
// file and returns its exit status and standard output. For checking report
// output with real consumers (jq, xmllint).
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult run_with_input(const std::string& command, std::string_view input) {
  char path[] = "/tmp/case_runner_report_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return {};
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    (void)std::remove(path);
    return {};
  }
  // Input the file did not fully take would be judged as if it were whole.
  const bool written = std::fwrite(input.data(), 1, input.size(), file) == input.size();
  if (std::fclose(file) != 0 || !written) {
    (void)std::remove(path);
    return {};
  }
  CommandResult result;
  // NOLINTNEXTLINE(cert-env33-c): the caller's fixed checking tool, on this function's own file
  std::FILE* pipe = ::popen((command + " < " + path + " 2>&1").c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  (void)std::remove(path);
  return result;
}

// Whether `tool` can be run; the checks with real consumers need it.
inline bool tool_available(const std::string& tool) {
  // NOLINTNEXTLINE(cert-env33-c): asks the shell whether a named tool is installed
  return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace case_runner::report_testing
