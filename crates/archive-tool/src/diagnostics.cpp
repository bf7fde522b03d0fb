#include "diagnostics.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace archive_tool {
namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 16;

}  // namespace

void report_error(std::string_view text) {
  std::fflush(stdout);  // keep the order in which things happened when both go to one terminal
  fmt::print(stderr, "wrenfallow-dat: {}\n", text);
}

bool finish_standard_output() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const int code = errno;
  fmt::print(stderr, "wrenfallow-dat: cannot write to standard output: {}\n",
             code != 0 ? std::strerror(code) : "write error");
  return false;
}

void buffer_standard_output() {
  if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
}

}  // namespace archive_tool
