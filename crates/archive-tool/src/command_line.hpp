#pragma once

#include <optional>

#include "command_options.hpp"

namespace archive_tool {

// The outcome of reading the command line: a command to run, or the exit
// status to end with at once (after --help or --version, status 0, or a usage
// error, status 2, which has been reported on standard error).
struct ParsedCommandLine {
  std::optional<ToolCommand> command;
  int exit_status = 0;
};

// Reads argv. Help and version texts go to standard output.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace archive_tool
