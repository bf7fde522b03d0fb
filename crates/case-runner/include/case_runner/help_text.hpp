#pragma once

#include <string>
#include <string_view>

namespace case_runner {

// The full help text for invocation name `program`, ending with a line feed.
// Pure; thread-safe.
std::string help_text(std::string_view program);

}  // namespace case_runner
