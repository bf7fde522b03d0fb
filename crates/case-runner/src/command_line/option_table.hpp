#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace case_runner::detail {

// Every option the runner knows, in the order of the help text; the hidden
// spelling --nocapture comes last. The table in option_table.cpp follows
// this order.
enum class OptionId : std::size_t {
  IncludeIgnored,
  Ignored,
  ForceRunInProcess,
  ExcludeShouldPanic,
  Test,
  Bench,
  List,
  FailFast,
  Help,
  Logfile,
  NoCapture,
  TestThreads,
  Skip,
  Quiet,
  Exact,
  Colour,
  Format,
  ShowOutput,
  Unstable,  // -Z
  ReportTime,
  EnsureTime,
  Shuffle,
  ShuffleSeed,
  NoCaptureHidden,  // --nocapture: same effect as --no-capture, never shown
};
inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::NoCaptureHidden) + 1;

// One option: its spellings, its value hint (empty for a flag, which takes no
// value) and its help text, whose line breaks are kept by the help layout.
struct OptionEntry {
  OptionId id;
  char short_name;  // '\0' when the option has no short form
  std::string_view long_name;  // empty when the option has no long form
  std::string_view hint;
  bool repeatable;
  bool shown_in_help;
  std::string_view help;

  bool takes_value() const noexcept { return !hint.empty(); }
  // How messages about repeated use name the option: long form if any.
  std::string_view display_name() const noexcept {
    return long_name.empty() ? std::string_view(&short_name, 1) : long_name;
  }
};

// All options, indexed by OptionId.
std::span<const OptionEntry> option_table() noexcept;
const OptionEntry& option(OptionId id) noexcept;

// The option typed as `name` (without dashes): a one-byte name is a short
// form, a longer one a long form. Names match exactly.
std::optional<OptionId> find_short_option(std::string_view name) noexcept;
std::optional<OptionId> find_long_option(std::string_view name) noexcept;

}  // namespace case_runner::detail
