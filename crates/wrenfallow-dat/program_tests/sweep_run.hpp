#pragma once

// Running the built parity program's sweep case and the exact reports it
// gives: a passing sweep with its printed lines, a failing one with the
// failure report of its check.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_harness/child_process.hpp"
#include "test_harness/report_masks.hpp"

namespace parity_tests {

using test_harness::EnvironmentSetting;
using test_harness::ProcessRun;
using test_harness::run_program;

// Where the build put the program (a compile definition of this test).
inline const std::filesystem::path kParityProgram = PARITY_PROGRAM_PATH;
inline constexpr std::string_view kSweepCase = "all_retail_dual_did_mappers_parse";
inline constexpr int kFailureStatus = 101;

// The sweep alone, on one thread, with `settings` added to the environment.
// With `show_output` the output of a passing case is shown in the report.
inline ProcessRun run_sweep(const std::vector<EnvironmentSetting>& settings, bool show_output) {
  std::vector<std::string> args = {"--exact", std::string(kSweepCase), "--test-threads=1"};
  if (show_output) args.emplace_back("--show-output");
  return run_program(kParityProgram, args, settings);
}

inline ProcessRun run_sweep_on(const std::filesystem::path& archive, bool show_output) {
  return run_sweep({{"WRENFALLOW_PORTAL_DAT", archive.string()}}, show_output);
}

// The sweep's source, as failure reports name it.
inline constexpr std::string_view kSweepSourcePath = "crates/wrenfallow-dat/tests/dual_did_mapper_parity.cpp";

// A run's standard output through the harness's masks, with the position of
// the sweep's failed check (LINE:COLUMN, empty when none) taken out.
inline test_harness::SourcePosition masked_sweep_report(const ProcessRun& run) {
  return test_harness::take_source_position(test_harness::mask_run_details(run.out), kSweepSourcePath);
}

// The whole masked standard output of a passing sweep run with --show-output,
// whose case printed `printed`.
inline std::string passing_sweep_report(std::string_view printed) {
  std::string report = "\nrunning 1 test\ntest all_retail_dual_did_mappers_parse ... ok\n";
  report += "\nsuccesses:\n\n---- all_retail_dual_did_mappers_parse stdout ----\n";
  report += printed;
  report += "\n\nsuccesses:\n    all_retail_dual_did_mappers_parse\n";
  report += "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; finished in {elapsed}s\n\n";
  return test_harness::mask_run_details(report);
}

// The whole masked standard output (see masked_sweep_report) of a sweep run
// that failed with `message`.
inline std::string failing_sweep_report(std::string_view message) {
  std::string report = "\nrunning 1 test\ntest all_retail_dual_did_mappers_parse ... FAILED\n";
  report += "\nfailures:\n\n---- all_retail_dual_did_mappers_parse stdout ----\n";
  report += "\nthread 'all_retail_dual_did_mappers_parse' ({tid}) panicked at ";
  report += kSweepSourcePath;
  report += ":{line}:{column}:\n";
  report += message;
  report += "\nnote: run with `WRENFALLOW_BACKTRACE=1` environment variable to display a backtrace\n";
  report += "\n\nfailures:\n    all_retail_dual_did_mappers_parse\n";
  report += "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 3 filtered out; finished in {elapsed}s\n\n";
  return test_harness::mask_run_details(report);
}

}  // namespace parity_tests
