#include "standard_output.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace archive_tool {
namespace {

constexpr std::size_t kOutputBuffer = std::size_t{1} << 16;

}  // namespace

void buffer_standard_output() {
  if (::isatty(STDOUT_FILENO) == 0) (void)std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
}

// A short write sets the stream's error flag, which finish_standard_output reads.
void write_output(std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stdout); }
void write_output(std::span<const std::uint8_t> bytes) { (void)std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
void write_error_output(std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stderr); }

bool finish_standard_output() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const int code = errno;
  write_error_output(fmt::format("wrenfallow-dat: cannot write to standard output: {}\n",
                                 code != 0 ? std::generic_category().message(code) : std::string("write error")));
  return false;
}

}  // namespace archive_tool
