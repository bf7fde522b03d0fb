#pragma once

#include <nlohmann/json.hpp>

namespace archive_tool {

// JSON values keep their keys in the order they were added, so objects print
// in a fixed, documented order (and map keys in ascending numeric order).
using Json = nlohmann::ordered_json;

// Writes `value` compactly on one line to standard output. Text that is not
// valid UTF-8 is written with replacement characters rather than failing.
void print_json_line(const Json& value);

// The compact text of `value`, as print_json_line writes it (no line feed).
std::string json_text(const Json& value);

}  // namespace archive_tool
