#pragma once

// Runs a built program the way a user's shell would: a real child process
// with its own environment, its standard output and standard error collected
// through pipes, and its real exit status.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wrenfallow/io/io_error.hpp"

namespace parity_tests {

struct ProgramRun {
  int exit_status = -1;  // -1 when the process did not exit normally
  int signal = 0;        // the signal that ended it, 0 when it exited
  bool timed_out = false;
  std::string out;
  std::string err;
  std::string spawn_error;  // why the process could not be started, if it could not
};

using EnvironmentSetting = std::pair<std::string, std::string>;

namespace detail {

// The test's environment without any WRENFALLOW_ variable (a developer's
// thread count, capture or backtrace setting must not change what the
// program prints), plus `settings`.
inline std::vector<std::string> child_environment(const std::vector<EnvironmentSetting>& settings) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "WRENFALLOW_", 11) != 0) entries.emplace_back(*e);
  }
  entries.reserve(entries.size() + settings.size());
  for (const auto& [name, value] : settings) entries.emplace_back(name).append(1, '=').append(value);
  return entries;
}

inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until both are closed or `limit` passes, so a child that
// fills one pipe while the test waits on the other cannot stall either side.
inline bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
                  std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::array<pollfd, 2> fds = {pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks = {&out, &err};
  int open_count = 2;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace detail

// Starts `program` with `args` and an environment made of the test's own
// minus every WRENFALLOW_ variable, plus `settings`; waits for it to end and
// returns what it printed and how it ended. A child still running after
// `limit` is killed and reported as timed out.
inline ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::vector<EnvironmentSetting>& settings,
                              std::chrono::seconds limit = std::chrono::seconds(120)) {
  ProgramRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    run.spawn_error = wrenfallow::io::IoError::from_errno(errno).display();
    return run;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    run.spawn_error = wrenfallow::io::IoError::from_errno(errno).display();
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  std::vector<std::string> argv_strings{program.string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = detail::child_environment(settings);
  std::vector<char*> argv = detail::c_strings(argv_strings);
  std::vector<char*> envp = detail::c_strings(env_strings);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    run.spawn_error = wrenfallow::io::IoError::from_errno(spawned).display();
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
  }

  if (!detail::drain(out_pipe[0], err_pipe[0], run.out, run.err, limit)) {
    run.timed_out = true;
    ::kill(pid, SIGKILL);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace parity_tests
