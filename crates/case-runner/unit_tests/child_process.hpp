#pragma once

// Runs a scenario of the current test program in a child process, for
// behaviour that ends the process (exit statuses, abort, the once-per-process
// backtrace note). The child is this same executable, started again with the
// scenario's name in an environment variable; a static initializer in the
// test file runs the scenario before GoogleTest starts and ends the process.

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

struct ChildResult {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;        // the ending signal, 0 when it exited
  std::string out;
  std::string err;
};

// Starts this program as the child running `scenario` with `args` after the
// invocation name, and `env` added to an environment from which every
// WRENFALLOW_ variable of the parent is removed; collects both streams. With
// `close_stdout`, the child's standard output is a pipe whose reading end is
// already closed.
inline ChildResult run_scenario(std::string_view scenario, const std::vector<std::string>& args = {},
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                bool close_stdout = false) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "WRENFALLOW_", 11) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back(std::string(kScenarioVar) + "=" + std::string(scenario));
  for (const auto& [name, value] : env) env_strings.push_back(fmt::format("{}={}", name, value));

  std::vector<std::string> argv_strings{"/proc/self/exe"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());

  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    p.reserve(strings.size() + 1);
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  pid_t pid = 0;
  if (close_stdout) close(out_pipe[0]);
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) std::abort();

  ChildResult result;
  std::vector<pollfd> fds;
  if (!close_stdout) fds.push_back({out_pipe[0], POLLIN, 0});
  fds.push_back({err_pipe[0], POLLIN, 0});
  std::array<char, 4096> chunk{};
  while (!fds.empty()) {
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      const ssize_t n = read(fds[i].fd, chunk.data(), chunk.size());
      if (n > 0) {
        (fds[i].fd == err_pipe[0] ? result.err : result.out).append(chunk.data(), static_cast<std::size_t>(n));
        ++i;
      } else {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace case_runner::testing
