#pragma once

#include <fmt/core.h>

#include <cstddef>
#include <string>
#include <utility>

namespace case_runner::detail {

// {fmt} formatting whose engine is compiled into the runner library, so that
// a program on the runner loads no formatting library when it starts. Only
// the compile-time checked format string and the type-erased arguments are
// built in the caller; these two functions do the work.

// `format` filled with `args`. Throws fmt::format_error when a value's own
// formatter rejects the options written after its colon, std::bad_alloc when out of memory.
std::string vformat_string(fmt::string_view format, fmt::format_args args);

// Writes at most `size` bytes of `format` filled with `args` to `out` and
// returns the length of the whole text (more than `size` when it was cut).
// Allocates nothing for the built-in types, so it may run in a signal
// handler for those; throws like vformat_string.
std::size_t vformat_bounded(char* out, std::size_t size, fmt::string_view format, fmt::format_args args);

// fmt::format through vformat_string.
template <typename... Args>
std::string format(fmt::format_string<Args...> f, Args&&... args) {
  return detail::vformat_string(fmt::string_view(f), fmt::make_format_args(std::forward<Args>(args)...));
}

// fmt::format_to_n through vformat_bounded: the whole text's length.
template <typename... Args>
std::size_t format_to_n(char* out, std::size_t size, fmt::format_string<Args...> f, Args&&... args) {
  return detail::vformat_bounded(out, size, fmt::string_view(f),
                                 fmt::make_format_args(std::forward<Args>(args)...));
}

}  // namespace case_runner::detail
