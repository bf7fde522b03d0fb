#pragma once

#include <string>
#include <string_view>

namespace case_runner {

// `text` ready to stand between the double quotes of a json string, byte by
// byte: quote and backslash get a backslash; backspace, tab, line feed, form
// feed and carriage return become \b \t \n \f \r; every other byte below
// 0x20, and 0x7F, becomes \u00xx in lower-case hex; all other bytes are
// copied (so valid UTF-8 stays valid UTF-8).
std::string json_escape(std::string_view text);

}  // namespace case_runner
