#pragma once

#include <array>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "command_line/option_table.hpp"

namespace case_runner::detail {

// The arguments after the invocation name, sorted into options and filters
// but not yet checked for meaning.
struct ReadArguments {
  // One entry per occurrence of each option: its value, or empty for a flag.
  std::array<std::vector<std::string>, kOptionCount> occurrences;
  std::vector<std::string> filters;

  bool present(OptionId id) const noexcept;
  // The value of the (single) occurrence of a once-only option, if given.
  const std::string* value(OptionId id) const noexcept;
  // Every value of a repeatable option, in command-line order.
  const std::vector<std::string>& values(OptionId id) const noexcept;
};

// Reads `args` (without the invocation name) left to right. The error is the
// message for the first malformed argument (unknown option, missing or
// unexpected value); when every argument is well formed, the first once-only
// option (in table order) that was given twice is reported.
std::expected<ReadArguments, std::string> read_arguments(std::span<const std::string> args);

}  // namespace case_runner::detail
