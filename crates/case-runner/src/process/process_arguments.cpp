/*
 * Reads the kernel's copy of the process arguments in chunks until end of file, then splits it at
 * NUL bytes.
 */
#include "process/process_arguments.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace case_runner::detail {

std::vector<std::string> split_cmdline(std::string_view bytes) {
  std::vector<std::string> args;
  while (!bytes.empty()) {
    // Each NUL ends one argument, and a final NUL leaves no trailing empty one: "a\0\0b" gives
    // "a", "" and "b".
    const auto end = bytes.find('\0');
    args.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return args;
}

std::expected<std::vector<std::string>, wrenfallow::io::IoError> process_arguments() {
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(wrenfallow::io::IoError::from_errno(errno));
  std::string bytes;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    // Reading continues until a read returns 0; errno is saved before close can change it.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(wrenfallow::io::IoError::from_errno(err));
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return split_cmdline(bytes);
}

}  // namespace case_runner::detail
