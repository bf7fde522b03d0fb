/*
 * Serialises JSON values compactly, without ASCII escaping, and writes each one as a line to
 * standard output.
 */
#include "json_output.hpp"

#include "standard_output.hpp"

namespace archive_tool {

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void print_json_line(const Json& value) {
  std::string text = json_text(value);
  text.push_back('\n');
  write_output(text);
}

}  // namespace archive_tool
