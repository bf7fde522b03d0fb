#pragma once

#include <string_view>

namespace archive_tool {

// Writes "wrenfallow-dat: " + `text` and a line feed to standard error.
void report_error(std::string_view text);

// Flushes standard output; on failure reports why and returns false.
bool finish_standard_output();

// Makes standard output fully buffered with a large buffer when it is not a
// terminal: listings of hundreds of thousands of lines then cost few writes.
void buffer_standard_output();

}  // namespace archive_tool
