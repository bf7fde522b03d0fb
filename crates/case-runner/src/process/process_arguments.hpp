#pragma once

#include <expected>
#include <string>
#include <vector>

#include "wrenfallow/io/io_error.hpp"

namespace case_runner::detail {

// The process's argument list, the invocation name first, as the kernel holds
// it (read from /proc/self/cmdline).
std::expected<std::vector<std::string>, wrenfallow::io::IoError> process_arguments();

// Splits the NUL-terminated arguments of a cmdline file.
std::vector<std::string> split_cmdline(std::string_view bytes);

}  // namespace case_runner::detail
