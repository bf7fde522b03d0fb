#pragma once

// Runs a built program the way a user's shell would: a real child process
// with its own environment, its standard output and standard error collected
// through pipes, and its real exit status.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_harness {

struct ProcessRun {
  int exit_status = -1;  // -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string out;
  std::string err;
  std::string spawn_error;  // why the process could not be started, if it could not
};

using EnvironmentSetting = std::pair<std::string, std::string>;

// Where the child's standard output goes.
enum class StandardOutput {
  Collected,   // a pipe the harness reads
  BrokenPipe,  // a pipe whose reading end is already closed: writes fail with EPIPE
  Closed,      // descriptor 1 is not open at all: writes fail with EBADF
};

struct ProcessOptions {
  std::vector<std::string> args;          // after the invocation name
  std::vector<EnvironmentSetting> settings;  // added to the environment, after the scrubbing
  // The invocation name (argv[0]); the program's path when absent.
  std::optional<std::string> invocation_name;
  // Also remove TERM, TERMINFO and TERMINFO_DIRS, so that a developer's
  // terminal cannot change what a program prints.
  bool scrub_terminal = false;
  StandardOutput standard_output = StandardOutput::Collected;
  std::chrono::seconds limit{120};  // a child still running after this is killed
};

// Starts `program` with an environment made of the caller's own minus every
// WRENFALLOW_ variable (a developer's thread count, capture or backtrace
// setting must not change what a program prints), plus `options.settings`,
// and standard input empty; waits for it to end and returns what it printed
// and how it ended. Never throws for the child's failures: a program that
// cannot be started comes back with spawn_error set.
ProcessRun run_process(const std::filesystem::path& program, const ProcessOptions& options);

// The common case: arguments and settings only.
inline ProcessRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::vector<EnvironmentSetting>& settings = {},
                              std::chrono::seconds limit = std::chrono::seconds(120)) {
  ProcessOptions options;
  options.args = args;
  options.settings = settings;
  options.limit = limit;
  return run_process(program, options);
}

// How a run ended, for assertion messages: "exit status N", "signal N",
// "timed out", or the spawn error.
std::string describe_ending(const ProcessRun& run);

}  // namespace test_harness
