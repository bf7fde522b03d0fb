// Fuzz target: the case runner's command-line reading and settings checks.
// The input is split at NUL bytes. A piece of the form NAME=VALUE whose NAME
// is one of the runner's environment settings sets that variable; every other
// piece is an argument, the first one being the invocation name.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "case_runner/command_line.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"
#include "fuzz_target.hpp"

namespace {

using wrenfallow::dat::fuzz::fuzz_check;

// Only these ten names turn a NAME=VALUE piece into an environment setting; a piece naming
// anything else stays an argument.
constexpr std::array kSettingVariables{
    case_runner::kThreadsVar,         case_runner::kNoCaptureVar,   case_runner::kTimeUnitVar,
    case_runner::kTimeIntegrationVar, case_runner::kTimeDoctestVar, case_runner::kShuffleVar,
    case_runner::kShuffleSeedVar,     case_runner::kUnstableVar,    case_runner::kBacktraceVar,
    case_runner::kMinStackVar,
};

// One decoded fuzz input: the arguments in input order, with args[0] as the invocation name, and
// the recognised settings.
struct Invocation {
  std::vector<std::string> args;
  case_runner::MapEnvironment env;
};

// Splits at the first '=', so the value may itself contain '='. A later piece with the same name
// overwrites the earlier value, because set assigns through the map. A piece with no '=' or an
// unlisted name returns false and becomes an argument.
bool set_if_variable(std::string_view piece, case_runner::MapEnvironment& env) {
  const std::size_t equals = piece.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = piece.substr(0, equals);
  if (std::ranges::find(kSettingVariables, name) == kSettingVariables.end()) return false;
  env.set(std::string(name), std::string(piece.substr(equals + 1)));
  return true;
}

// Empty input yields no arguments and no variables. Otherwise n NUL bytes give n+1 pieces:
// "a\0WRENFALLOW_TEST_THREADS=2\0" gives args {"a", ""} and THREADS=2, since the trailing NUL
// leaves an empty last piece.
Invocation split_input(std::string_view input) {
  Invocation invocation;
  if (input.empty()) return invocation;
  std::size_t start = 0;
  for (;;) {
    // When no NUL remains, find returns npos; clamping it to the size makes the last piece run to
    // the end of the input and ends the loop.
    const std::size_t end = std::min(input.find('\0', start), input.size());
    const std::string_view piece = input.substr(start, end - start);
    if (!set_if_variable(piece, invocation.env)) invocation.args.emplace_back(piece);
    if (end == input.size()) return invocation;
    start = end + 1;
  }
}

// Variant indices must match first; after the three checks the remaining alternative can only be
// SettingFailure in both.
bool same_result(const case_runner::ParseResult& a, const case_runner::ParseResult& b) {
  if (a.index() != b.index()) return false;
  if (const auto* settings = std::get_if<case_runner::RunSettings>(&a)) {
    return *settings == std::get<case_runner::RunSettings>(b);
  }
  if (const auto* help = std::get_if<case_runner::HelpRequested>(&a)) {
    return help->text == std::get<case_runner::HelpRequested>(b).text;
  }
  if (const auto* error = std::get_if<case_runner::CommandLineError>(&a)) {
    return error->message == std::get<case_runner::CommandLineError>(b).message;
  }
  return std::get<case_runner::SettingFailure>(a).message ==
         std::get<case_runner::SettingFailure>(b).message;
}

// Equal thresholds count as ordered.
bool ordered(const case_runner::TimeThreshold& threshold) {
  return threshold.warn <= threshold.critical;
}

// Skips args[0], the invocation name, so a filter must come from the arguments typed after it;
// with no arguments there is nothing to match.
void check_settings(const case_runner::RunSettings& settings,
                    const std::vector<std::string>& args) {
  fuzz_check(!settings.test_threads.has_value() || *settings.test_threads > 0,
             "an accepted thread count is positive");
  if (settings.time_options) {
    const auto& time = *settings.time_options;
    fuzz_check(ordered(time.unit) && ordered(time.integration) && ordered(time.documentation),
               "accepted time thresholds have warn <= critical");
  }
  const auto typed = args.empty() ? std::span<const std::string>() : std::span(args).subspan(1);
  for (const auto& filter : settings.filters) {
    fuzz_check(std::ranges::find(typed, filter) != typed.end(),
               "every filter is an argument as typed");
  }
}

// With no arguments the expected usage line uses "...", the name parse_command_line shows in that
// case.
void check_result(const case_runner::ParseResult& result, const std::vector<std::string>& args) {
  if (const auto* settings = std::get_if<case_runner::RunSettings>(&result)) {
    check_settings(*settings, args);
  } else if (const auto* help = std::get_if<case_runner::HelpRequested>(&result)) {
    const std::string usage =
        "Usage: " + (args.empty() ? std::string("...") : args.front()) + " [OPTIONS]";
    fuzz_check(help->text.starts_with(usage) && help->text.ends_with("\n"),
               "the help text starts with the usage line and ends with a line feed");
  } else if (const auto* error = std::get_if<case_runner::CommandLineError>(&result)) {
    fuzz_check(!error->message.empty(), "a rejected command line says why");
  } else {
    fuzz_check(!std::get<case_runner::SettingFailure>(result).message.empty(),
               "a failed setting says why");
  }
}

}  // namespace

// Parses twice with the same arguments and environment to check that the result is deterministic.
// The thread-count variable is then checked on its own, because parse_command_line does not read
// it. Always returns 0.
int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const Invocation invocation =
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
      split_input(std::string_view(reinterpret_cast<const char*>(data), size));

  const auto result = case_runner::parse_command_line(invocation.args, invocation.env);
  check_result(result, invocation.args);
  fuzz_check(same_result(result, case_runner::parse_command_line(invocation.args, invocation.env)),
             "reading the same command line twice gives the same result");

  const auto threads = case_runner::thread_count_from_env(invocation.env);
  if (!threads) {
    fuzz_check(!threads.error().message.empty(), "a rejected thread-count variable says why");
  } else if (const auto& count = *threads) {
    fuzz_check(*count > 0, "an accepted thread-count variable is positive");
  }
  return 0;
}
