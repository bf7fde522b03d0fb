#pragma once

#include <span>
#include <string>
#include <variant>

#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {

// The command line asked for the help text; shown on standard output, status 0.
struct HelpRequested {
  std::string text;
};

// The command line or a setting was rejected: "error: " + message + "\n" on
// standard error, status 101.
struct CommandLineError {
  std::string message;
};

// An environment setting cannot be used (threshold or shuffle-seed variable):
// reported as a failure of the main thread, status 101.
struct SettingFailure {
  std::string message;
};

using ParseResult = std::variant<RunSettings, HelpRequested, CommandLineError, SettingFailure>;

// Reads `args` (args[0] is the invocation name, shown in the help; "..." when
// `args` is empty) and the settings of `env`, and checks them in order. The
// environment is consulted only where a setting is decided by it; the
// thread-count variable is not read here (see run_thread_count).
ParseResult parse_command_line(std::span<const std::string> args, const Environment& env);

// The help text for invocation name `program`.
std::string help_text(std::string_view program);

}  // namespace case_runner
