// The process's standard output as a report output: whole writes, a closed
// reader reported as an error, and terminal detection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "case_runner/report.hpp"

namespace case_runner {
namespace {

// Points file descriptor 1 at `fd` until destroyed. Test assertions must
// wait until standard output is back.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int fd) : saved_(::dup(STDOUT_FILENO)) { ::dup2(fd, STDOUT_FILENO); }
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;
  ~StdoutRedirect() { restore(); }
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

 private:
  int saved_;
};

std::string drain(int fd) {
  std::string received;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST(StdoutOutput, LargeWriteArrivesWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto output = make_stdout_output();
  const std::string message = pattern(3 << 20);
  WriteResult written;
  {
    StdoutRedirect redirect(fds[1]);
    ::close(fds[1]);
    std::string received;
    std::thread reader([&] { received = drain(fds[0]); });
    written = output->write(message);
    redirect.restore();  // the last write end closes: the reader sees the end
    reader.join();
    ::close(fds[0]);
    ASSERT_TRUE(written.has_value()) << written.error().debug();
    EXPECT_EQ(received.size(), message.size());
    EXPECT_TRUE(received == message);
  }
}

std::atomic<int> interruptions{0};
void count_interruption(int) { ++interruptions; }

// Signals that interrupt a blocked write (no automatic restart) cut it short
// or fail it with EINTR; the output carries on until every byte is out.
TEST(StdoutOutput, InterruptedWritesAreResumed) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = count_interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto output = make_stdout_output();
  const std::string message = pattern(1 << 20);
  WriteResult written;
  std::string received;
  {
    StdoutRedirect redirect(fds[1]);
    ::close(fds[1]);
    std::thread writer([&] { written = output->write(message); });
    // The pipe fills at once; the writer blocks and is interrupted while the
    // reader is not yet reading.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ::pthread_kill(writer.native_handle(), SIGUSR1);
    }
    std::thread reader([&] { received = drain(fds[0]); });
    writer.join();
    redirect.restore();
    reader.join();
    ::close(fds[0]);
  }
  ::sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_TRUE(written.has_value()) << written.error().debug();
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_EQ(received.size(), message.size());
  EXPECT_TRUE(received == message);
}

TEST(StdoutOutput, ClosedReaderIsABrokenPipeError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  auto output = make_stdout_output();
  WriteResult written;
  {
    StdoutRedirect redirect(fds[1]);
    written = output->write("\nrunning 4 tests\n");
  }
  ::close(fds[1]);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().debug(),
            R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })");
}

TEST(StdoutOutput, TerminalOnlyWhenStdoutIsOne) {
  auto output = make_stdout_output();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  bool pipe_is_terminal = true;
  {
    StdoutRedirect redirect(fds[1]);
    pipe_is_terminal = output->is_terminal();
  }
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(pipe_is_terminal);

  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::array<char, 128> replica_name{};
  ASSERT_EQ(::ptsname_r(master, replica_name.data(), replica_name.size()), 0);
  const int replica = ::open(replica_name.data(), O_RDWR | O_NOCTTY);
  ASSERT_GE(replica, 0);
  bool pty_is_terminal = false;
  {
    StdoutRedirect redirect(replica);
    pty_is_terminal = output->is_terminal();
  }
  ::close(replica);
  ::close(master);
  EXPECT_TRUE(pty_is_terminal);
}

}  // namespace
}  // namespace case_runner
