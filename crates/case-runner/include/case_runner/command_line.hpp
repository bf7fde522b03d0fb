#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "case_runner/environment.hpp"
#include "case_runner/help_text.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {

// The command line asked for the help text; shown on standard output, status 0.
struct HelpRequested {
  std::string text;
};

// The command line or a setting was rejected: "error: " + message + "\n" on
// standard error, status 101. `message` carries no "error: " prefix.
struct CommandLineError {
  std::string message;
};

// What a command line amounts to: settings for a run or a listing, the help
// text, a rejected command line, or an environment setting that cannot be used.
using ParseResult = std::variant<RunSettings, HelpRequested, CommandLineError, SettingFailure>;

// Reads `args` (args[0] is the invocation name, shown in the help; "..." when
// `args` is empty), then, unless help was asked for, checks the settings in
// their fixed order and reads the environment settings they depend on. The
// environment is consulted only where a setting is decided by it; the
// thread-count variable is not read here (see thread_count_from_env). Pure
// apart from reading `env`; safe to call from any thread.
ParseResult parse_command_line(std::span<const std::string> args, const Environment& env);

}  // namespace case_runner
