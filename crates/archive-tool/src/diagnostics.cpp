#include "diagnostics.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "standard_output.hpp"

namespace archive_tool {

void report_error(std::string_view text) {
  (void)std::fflush(stdout);  // a failure shows again, and is reported, at the end
  write_error_output(fmt::format("wrenfallow-dat: {}\n", text));
}

}  // namespace archive_tool
