#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace archive_tool {

// Standard output for everything the commands print. Writes are buffered;
// a failure to write is not reported where it happens but once, by
// finish_standard_output, from the stream's error state.

// Makes standard output fully buffered with a large buffer when it is not a
// terminal: listings of hundreds of thousands of lines then cost few writes.
void buffer_standard_output();

void write_output(std::string_view text);
void write_output(std::span<const std::uint8_t> bytes);

// fmt::print to standard output, but a failed write never throws: it is
// reported by finish_standard_output like any other.
template <class... Args>
void print_output(fmt::format_string<Args...> format, Args&&... args) {
  write_output(fmt::format(format, std::forward<Args>(args)...));
}

// Writes `text` to standard error; a failure there cannot be reported and
// is ignored.
void write_error_output(std::string_view text);

// Flushes standard output; on failure reports why on standard error and
// returns false.
bool finish_standard_output();

}  // namespace archive_tool
