// The one translation unit that instantiates {fmt}'s engine: built with
// FMT_HEADER_ONLY (see CMakeLists.txt), so its code lands in this library and
// programs on the runner need no libfmt at run time.
#include "case_runner/text_format.hpp"

#include <fmt/format.h>

namespace case_runner::detail {

std::string vformat_string(fmt::string_view format, fmt::format_args args) {
  return fmt::vformat(format, args);
}

std::size_t vformat_bounded(char* out, std::size_t size, fmt::string_view format, fmt::format_args args) {
  return fmt::vformat_to_n(out, size, format, args).size;
}

}  // namespace case_runner::detail
