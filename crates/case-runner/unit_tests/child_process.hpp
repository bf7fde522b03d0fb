#pragma once

// Runs a scenario of the current test program in a child process, for
// behaviour that ends the process (exit statuses, abort, the once-per-process
// backtrace note). The child is this same executable, started again with the
// scenario's name in an environment variable; a static initializer in the
// test file runs the scenario before GoogleTest starts and ends the process.

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_harness/child_process.hpp"

namespace case_runner::testing {

inline constexpr const char* kScenarioVar = "CASE_RUNNER_TEST_SCENARIO";

struct Scenario {
  std::string_view name;
  void (*run)();
};

// In the child: runs the scenario the environment names, then exits with
// status 0 (a scenario that ends the process itself never gets there). In
// the parent: does nothing. Returns true so it can initialise a static.
inline bool run_requested_scenario(std::span<const Scenario> scenarios) {
  const char* requested = std::getenv(kScenarioVar);
  if (requested == nullptr) return true;
  for (const Scenario& s : scenarios) {
    if (s.name == requested) {
      s.run();
      std::exit(0);  // NOLINT(concurrency-mt-unsafe): a scenario that returns has no threads left
    }
  }
  return true;  // a scenario of another test file
}

using ChildResult = test_harness::ProcessRun;

// Starts this program as the child running `scenario` with `args` after the
// invocation name, and `env` added to an environment from which every
// WRENFALLOW_ variable of the parent is removed; collects both streams. With
// `close_stdout`, the child's standard output is a pipe whose reading end is
// already closed.
inline ChildResult run_scenario(std::string_view scenario, const std::vector<std::string>& args = {},
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                bool close_stdout = false) {
  test_harness::ProcessOptions options;
  options.args = args;
  options.settings = env;
  options.settings.emplace_back(kScenarioVar, std::string(scenario));
  options.standard_output =
      close_stdout ? test_harness::StandardOutput::BrokenPipe : test_harness::StandardOutput::Collected;
  return test_harness::run_process("/proc/self/exe", options);
}

}  // namespace case_runner::testing
