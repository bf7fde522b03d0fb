#include "case_runner/command_line.hpp"

#include "command_line/argument_reader.hpp"
#include "command_line/settings_checks.hpp"

namespace case_runner {

ParseResult parse_command_line(std::span<const std::string> args, const Environment& env) {
  const std::string_view program = args.empty() ? std::string_view("...") : args.front();
  const auto read = detail::read_arguments(args.empty() ? args : args.subspan(1));
  if (!read) return CommandLineError{read.error()};
  // Help wins over every setting check: no value is examined first.
  if (read->present(detail::OptionId::Help)) return HelpRequested{help_text(program)};
  return detail::check_settings(*read, env);
}

}  // namespace case_runner
