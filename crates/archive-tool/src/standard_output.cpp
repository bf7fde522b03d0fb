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

namespace {

// A short write sets the stream's error flag, which finish_standard_output
// reads. Empty data may come without a buffer, which fwrite must not get.
void write_to(std::FILE* stream, const void* data, std::size_t size) {
  if (size != 0) (void)std::fwrite(data, 1, size, stream);
}

}  // namespace

void write_output(std::string_view text) { write_to(stdout, text.data(), text.size()); }
void write_output(std::span<const std::uint8_t> bytes) { write_to(stdout, bytes.data(), bytes.size()); }
void write_error_output(std::string_view text) { write_to(stderr, text.data(), text.size()); }

bool finish_standard_output() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const int code = errno;
  write_error_output(fmt::format("wrenfallow-dat: cannot write to standard output: {}\n",
                                 code != 0 ? std::generic_category().message(code) : std::string("write error")));
  return false;
}

}  // namespace archive_tool
