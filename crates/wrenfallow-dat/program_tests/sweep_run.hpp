#pragma once

// Running the built parity program's sweep case and the exact reports it
// gives: a passing sweep with its printed lines, a failing one with the
// failure report of its check.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.hpp"
#include "report_pattern.hpp"

namespace parity_tests {

// Where the build put the program (a compile definition of this test).
inline const std::filesystem::path kParityProgram = PARITY_PROGRAM_PATH;
inline constexpr std::string_view kSweepCase = "all_retail_dual_did_mappers_parse";
inline constexpr int kFailureStatus = 101;

// The sweep alone, on one thread, with `settings` added to the environment.
// With `show_output` the output of a passing case is shown in the report.
inline ProgramRun run_sweep(const std::vector<EnvironmentSetting>& settings, bool show_output) {
  std::vector<std::string> args = {"--exact", std::string(kSweepCase), "--test-threads=1"};
  if (show_output) args.emplace_back("--show-output");
  return run_program(kParityProgram, args, settings);
}

inline ProgramRun run_sweep_on(const std::filesystem::path& archive, bool show_output) {
  return run_sweep({{"WRENFALLOW_PORTAL_DAT", archive.string()}}, show_output);
}

// The whole standard output of a passing sweep run with --show-output, whose
// case printed `printed`.
inline std::string passing_sweep_report(std::string_view printed) {
  std::string report = "\nrunning 1 test\ntest all_retail_dual_did_mappers_parse ... ok\n";
  report += "\nsuccesses:\n\n---- all_retail_dual_did_mappers_parse stdout ----\n";
  report += printed;
  report += "\n\nsuccesses:\n    all_retail_dual_did_mappers_parse\n";
  report += "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; finished in ";
  report += kTimeHole;
  report += "s\n\n";
  return report;
}

// The whole standard output of a sweep run that failed with `message`. The
// holes are, in order: the case thread's identifier, the line and the column
// of the failed check, the elapsed time.
inline std::string failing_sweep_report(std::string_view message) {
  std::string report = "\nrunning 1 test\ntest all_retail_dual_did_mappers_parse ... FAILED\n";
  report += "\nfailures:\n\n---- all_retail_dual_did_mappers_parse stdout ----\n";
  report += "\nthread 'all_retail_dual_did_mappers_parse' (";
  report += kNumberHole;
  report += ") panicked at crates/wrenfallow-dat/tests/dual_did_mapper_parity.cpp:";
  report += kNumberHole;
  report += ":";
  report += kNumberHole;
  report += ":\n";
  report += message;
  report += "\nnote: run with `WRENFALLOW_BACKTRACE=1` environment variable to display a backtrace\n";
  report += "\n\nfailures:\n    all_retail_dual_did_mappers_parse\n";
  report += "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 3 filtered out; finished in ";
  report += kTimeHole;
  report += "s\n\n";
  return report;
}

inline constexpr std::size_t kFailureLineHole = 1;

}  // namespace parity_tests
