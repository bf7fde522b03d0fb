/*
 * Starts a program with posix_spawn and collects what it prints. run_process builds the child's
 * environment and argument vector, and uses spawn file actions to point standard input at
 * /dev/null and the outputs at pipes (or to close standard output). It then closes the parent's
 * write ends, drains the pipes against a deadline through drain, and reaps the child and decodes
 * its status. Pipe closes any end it still holds, so early returns close the descriptors too, and
 * failures are reported as IoError display text.
 */
#include "test_harness/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "wrenfallow/io/io_error.hpp"

namespace test_harness {
namespace {

std::string os_error(int code) { return wrenfallow::io::IoError::from_errno(code).display(); }

// The terminal names are matched together with their '=', so other variables beginning with TERM
// survive, while every WRENFALLOW_ variable is dropped whatever the setting.
bool scrubbed(std::string_view entry, bool scrub_terminal) {
  if (entry.starts_with("WRENFALLOW_")) return true;
  if (!scrub_terminal) return false;
  return entry.starts_with("TERM=") || entry.starts_with("TERMINFO=") || entry.starts_with("TERMINFO_DIRS=");
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!scrubbed(*e, options.scrub_terminal)) entries.emplace_back(*e);
  }
  // A later setting of the same name replaces an earlier one: getenv finds
  // the first entry of a name, so a duplicate would be silently ignored.
  for (const auto& [name, value] : options.settings) {
    const std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    entries.push_back(prefix + value);
  }
  return entries;
}

// The pointers point into `strings`, which must outlive them and must not be resized meanwhile.
// The trailing null ends the array, as exec expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The two ends of a close-on-exec pipe; closes what it still holds.
struct Pipe {
  std::array<int, 2> fds{-1, -1};
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  Pipe(Pipe&&) = delete;
  Pipe& operator=(Pipe&&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  // Close-on-exec keeps the child from inheriting these descriptors; only the dup2 copies on
  // descriptors 1 and 2 survive into it.
  bool open() { return ::pipe2(fds.data(), O_CLOEXEC) == 0; }
  [[nodiscard]] int read_end() const { return fds[0]; }
  [[nodiscard]] int write_end() const { return fds[1]; }
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }

 private:
  void close_end(std::size_t i) {
    if (fds.at(i) >= 0) (void)::close(fds.at(i));
    fds.at(i) = -1;
  }
};

// Reads the open pipes until all are closed or `limit` passes, so a child
// that fills one pipe while the harness waits on the other cannot stall.
bool drain(std::vector<pollfd> fds, const std::vector<std::string*>& sinks, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t open_count = fds.size();
  std::array<char, 65536> buffer{};
  while (open_count > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // There is one deadline for the whole drain: each poll waits only for the time left, and
    // reaching zero reports a timeout.
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

ProcessRun run_process(const std::filesystem::path& program, const ProcessOptions& options) {
  ProcessRun run;
  Pipe out;
  Pipe err;
  if (!out.open() || !err.open()) {
    run.spawn_error = os_error(errno);
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  switch (options.standard_output) {
    case StandardOutput::Collected:
    case StandardOutput::BrokenPipe:
      posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
      break;
    case StandardOutput::Closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);
  // Once the parent closes its only reading end, and the child's copy closes on exec, the child's
  // standard output has no reader left.
  if (options.standard_output == StandardOutput::BrokenPipe) out.close_read();

  std::vector<std::string> argv_strings{options.invocation_name.value_or(program.string())};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = child_environment(options);
  std::vector<char*> argv = c_strings(argv_strings);
  std::vector<char*> envp = c_strings(env_strings);

  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends. Otherwise the pipes never reach end of file, and drain
  // would run until the limit even after the child has exited.
  out.close_write();
  err.close_write();
  if (spawned != 0) {
    run.spawn_error = os_error(spawned);
    return run;
  }

  // Standard error is always read, but standard output only when Collected, since the other modes
  // leave no pipe to read.
  std::vector<pollfd> fds = {pollfd{err.read_end(), POLLIN, 0}};
  std::vector<std::string*> sinks = {&run.err};
  if (options.standard_output == StandardOutput::Collected) {
    fds.push_back(pollfd{out.read_end(), POLLIN, 0});
    sinks.push_back(&run.out);
  }
  // On timeout the child is killed but still reaped below, so its status then reports the signal.
  if (!drain(fds, sinks, options.limit)) {
    run.timed_out = true;
    (void)::kill(pid, SIGKILL);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string describe_ending(const ProcessRun& run) {
  if (!run.spawn_error.empty()) return "not started: " + run.spawn_error;
  if (run.timed_out) return "timed out";
  if (run.signal != 0) return "signal " + std::to_string(run.signal);
  return "exit status " + std::to_string(run.exit_status);
}

}  // namespace test_harness
