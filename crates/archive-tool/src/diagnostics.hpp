#pragma once

#include <string_view>

namespace archive_tool {

// Writes "wrenfallow-dat: " + `text` and a line feed to standard error,
// after flushing standard output so that both keep the order in which things
// happened when they share a terminal.
void report_error(std::string_view text);

}  // namespace archive_tool
