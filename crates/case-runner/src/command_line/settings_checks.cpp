/*
 * Turns read arguments and environment variables into RunSettings. Each check returns a Checked
 * value whose error is a CommandLineError for bad arguments or a SettingFailure for a bad
 * variable. checked_settings runs the checks in a fixed order and stops at the first error.
 * check_settings then unwraps that variant into a ParseResult. The unstable gate is computed first
 * because the unstable-only flags, shuffle, shuffle seed and format all depend on it.
 */
#include "command_line/settings_checks.hpp"

#include "case_runner/text_format.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "command_line/decimal_number.hpp"
#include "command_line/time_thresholds.hpp"

namespace case_runner::detail {
namespace {

using CheckError = std::variant<CommandLineError, SettingFailure>;
template <class T>
using Checked = std::expected<T, CheckError>;

// Argument problems become a CommandLineError; variable problems go through setting_failed, so the
// two kinds stay distinguishable up to the caller.
std::unexpected<CheckError> reject(std::string message) {
  return std::unexpected(CheckError(CommandLineError{std::move(message)}));
}

std::unexpected<CheckError> setting_failed(SettingFailure failure) {
  return std::unexpected(CheckError(std::move(failure)));
}

// `what` is "flag", "option" or "format".
std::string needs_unstable(std::string_view what, std::string_view name) {
  return detail::format(
      "The \"{}\" {} is only accepted on the nightly compiler with -Z unstable-options", name, what);
}

// "-Z unstable-options", accepted only when the unlock variable is set.
Checked<bool> unstable_options(const ReadArguments& read, const Environment& env) {
  const std::string* value = read.value(OptionId::Unstable);
  if (value == nullptr) return false;
  // The unlock variable is checked before the value, so "-Z anything" without the variable gets
  // the nightly message, not "Unrecognized option".
  if (!env.var(kUnstableVar)) return reject("the option `Z` is only accepted on the nightly compiler");
  if (*value != "unstable-options") return reject("Unrecognized option to `Z`");
  return true;
}

Checked<void> check_unstable_flags(const ReadArguments& read, bool unstable) {
  // With the gate open every listed flag is allowed. Otherwise the first present flag in this
  // list's order is the one reported.
  if (unstable) return {};
  for (const OptionId id : {OptionId::ForceRunInProcess, OptionId::ExcludeShouldPanic,
                            OptionId::FailFast, OptionId::ReportTime, OptionId::EnsureTime}) {
    if (read.present(id)) return reject(needs_unstable("flag", option(id).long_name));
  }
  return {};
}

Checked<std::optional<TimeOptions>> time_options(const ReadArguments& read,
                                                 const Environment& env) {
  const bool enforce = read.present(OptionId::EnsureTime);
  // With neither flag, no thresholds are read and no variable can fail. With only --report-time
  // the thresholds are still read, but enforce is false.
  if (!enforce && !read.present(OptionId::ReportTime)) return std::optional<TimeOptions>();
  auto options = time_options_from_env(enforce, env);
  if (!options) return setting_failed(std::move(options.error()));
  return std::optional<TimeOptions>(*options);
}

// A variable that switches something on with any value but "0".
bool switched_on(const Environment& env, std::string_view name) {
  const auto value = env.var(name);
  // Any value but "0" counts, including an empty one.
  return value && *value != "0";
}

Checked<bool> shuffle(const ReadArguments& read, const Environment& env, bool unstable) {
  const bool flag = read.present(OptionId::Shuffle);
  // The flag without the gate is an error, but the variable is silently ignored without the gate.
  if (flag && !unstable) return reject(needs_unstable("flag", "shuffle"));
  return flag || (unstable && switched_on(env, kShuffleVar));
}

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

Checked<std::optional<std::uint64_t>> shuffle_seed(const ReadArguments& read,
                                                   const Environment& env, bool unstable) {
  // A seed on the command line wins over the variable. A bad flag value is a CommandLineError,
  // while a bad variable below is a SettingFailure.
  if (const std::string* value = read.value(OptionId::ShuffleSeed)) {
    if (!unstable) return reject(needs_unstable("option", "shuffle-seed"));
    const auto seed = parse_decimal(*value, kMaxU64);
    if (!seed) {
      return reject(detail::format("argument for --shuffle-seed must be a number (error: {})",
                                reason_text(seed.error())));
    }
    return std::optional<std::uint64_t>(*seed);
  }
  // Without the gate the seed variable is never read, so a malformed value there cannot fail the
  // run.
  if (!unstable) return std::optional<std::uint64_t>();
  const auto value = env.var(kShuffleSeedVar);
  if (!value) return std::optional<std::uint64_t>();
  const auto seed = parse_decimal(*value, kMaxU64);
  if (!seed) {
    return setting_failed(
        SettingFailure{detail::format("{} is `{}`, should be a number.", kShuffleSeedVar, *value)});
  }
  return std::optional<std::uint64_t>(*seed);
}

Checked<IgnoredHandling> ignored_handling(const ReadArguments& read) {
  const bool include = read.present(OptionId::IncludeIgnored);
  const bool only = read.present(OptionId::Ignored);
  // Both flags together are rejected; neither flag gives NotIgnoredOnly.
  if (include && only) {
    return reject("the options --include-ignored and --ignored are mutually exclusive");
  }
  if (include) return IgnoredHandling::All;
  return only ? IgnoredHandling::IgnoredOnly : IgnoredHandling::NotIgnoredOnly;
}

bool capture(const ReadArguments& read, const Environment& env) {
  // Either no-capture option turns capture off whatever the variable says; otherwise a switched-on
  // variable does.
  if (read.present(OptionId::NoCapture) || read.present(OptionId::NoCaptureHidden)) return false;
  return !switched_on(env, kNoCaptureVar);
}

Checked<std::optional<std::size_t>> test_threads(const ReadArguments& read) {
  const std::string* value = read.value(OptionId::TestThreads);
  if (value == nullptr) return std::optional<std::size_t>();
  const auto count = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
  if (!count) {
    return reject(detail::format("argument for --test-threads must be a number > 0 (error: {})",
                              reason_text(count.error())));
  }
  // Zero parses fine, so it is rejected separately with its own message.
  if (*count == 0) return reject("argument for --test-threads must not be 0");
  return std::optional<std::size_t>(static_cast<std::size_t>(*count));
}

Checked<ColourSetting> colour_setting(const ReadArguments& read) {
  const std::string* value = read.value(OptionId::Colour);
  // An absent option and "auto" both give Auto.
  if (value == nullptr || *value == "auto") return ColourSetting::Auto;
  if (*value == "always") return ColourSetting::Always;
  if (*value == "never") return ColourSetting::Never;
  return reject(detail::format("argument for --color must be auto, always, or never (was {})", *value));
}

Checked<OutputFormat> format(const ReadArguments& read, bool unstable) {
  const std::string* value = read.value(OptionId::Format);
  if (value == nullptr) {
    // --quiet only matters when --format is absent; an explicit format overrides it.
    return read.present(OptionId::Quiet) ? OutputFormat::Terse : OutputFormat::Pretty;
  }
  if (*value == "pretty") return OutputFormat::Pretty;
  if (*value == "terse") return OutputFormat::Terse;
  if (*value == "json" || *value == "junit") {
    // json and junit parse as known names but still need the unstable gate.
    if (!unstable) return reject(needs_unstable("format", *value));
    return *value == "json" ? OutputFormat::Json : OutputFormat::Junit;
  }
  return reject(
      detail::format("argument for --format must be pretty, terse, json or junit (was {})", *value));
}

// The settings that no check can reject.
RunSettings plain_settings(const ReadArguments& read) {
  RunSettings settings;
  settings.list = read.present(OptionId::List);
  settings.filters = read.filters;
  settings.exact = read.present(OptionId::Exact);
  settings.skip = read.values(OptionId::Skip);
  settings.exclude_expected_failures = read.present(OptionId::ExcludeShouldPanic);
  settings.run_benchmarks = read.present(OptionId::Bench);
  // --bench alone turns cases off; --bench --test runs both; neither flag runs cases only.
  settings.run_cases = !settings.run_benchmarks || read.present(OptionId::Test);
  // logfile stays unset unless the option has a value.
  if (const std::string* path = read.value(OptionId::Logfile)) settings.logfile = *path;
  settings.show_output = read.present(OptionId::ShowOutput);
  settings.fail_fast = read.present(OptionId::FailFast);
  settings.force_run_in_process = read.present(OptionId::ForceRunInProcess);
  return settings;
}

// Each step may stop the checks; the order of the steps decides which of
// several problems is reported.
Checked<RunSettings> checked_settings(const ReadArguments& read, const Environment& env) {
  // The unconditional settings are filled first, so each later step only adds its own field.
  RunSettings settings = plain_settings(read);
  const auto unstable = unstable_options(read, env);
  if (!unstable) return std::unexpected(unstable.error());
  // Unstable flags are checked before the time variables, so a gated flag used without -Z is
  // reported even when a threshold variable is also malformed.
  if (auto flags = check_unstable_flags(read, *unstable); !flags) {
    return std::unexpected(flags.error());
  }
  const auto times = time_options(read, env);
  if (!times) return std::unexpected(times.error());
  settings.time_options = *times;
  const auto shuffled = shuffle(read, env, *unstable);
  if (!shuffled) return std::unexpected(shuffled.error());
  settings.shuffle = *shuffled;
  const auto seed = shuffle_seed(read, env, *unstable);
  if (!seed) return std::unexpected(seed.error());
  settings.shuffle_seed = *seed;
  const auto ignored = ignored_handling(read);
  if (!ignored) return std::unexpected(ignored.error());
  settings.ignored = *ignored;
  settings.capture = capture(read, env);
  const auto threads = test_threads(read);
  if (!threads) return std::unexpected(threads.error());
  settings.test_threads = *threads;
  const auto colour = colour_setting(read);
  if (!colour) return std::unexpected(colour.error());
  settings.colour = *colour;
  const auto output_format = format(read, *unstable);
  if (!output_format) return std::unexpected(output_format.error());
  settings.format = *output_format;
  return settings;
}

}  // namespace

ParseResult check_settings(const ReadArguments& read, const Environment& env) {
  auto settings = checked_settings(read, env);
  if (settings) return std::move(*settings);
  // The lambda takes either alternative and returns it as a ParseResult, which holds both error
  // types.
  return std::visit([](auto error) -> ParseResult { return error; },
                    std::move(settings.error()));
}

}  // namespace case_runner::detail
