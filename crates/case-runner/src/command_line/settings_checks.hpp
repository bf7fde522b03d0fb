#pragma once

#include "case_runner/command_line.hpp"
#include "case_runner/environment.hpp"
#include "command_line/argument_reader.hpp"

namespace case_runner::detail {

// Turns well-formed arguments into run settings, checking them in their fixed
// order (unstable gate, unstable flags, time thresholds, shuffle, shuffle
// seed, ignored handling, capture, thread count, colour, format) and reading
// the environment only where a setting depends on it. The result is the
// settings, or the first CommandLineError or SettingFailure met.
ParseResult check_settings(const ReadArguments& read, const Environment& env);

}  // namespace case_runner::detail
