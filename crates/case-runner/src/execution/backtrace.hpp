#pragma once

#include <string>

namespace case_runner::detail {

enum class BacktraceStyle { Off, Short, Full };

// The text of the calling thread's stack, one frame a line, for failure
// reports. Short leaves out the runner's own frames and stops after a few
// dozen; full shows every frame. Names are demangled where the program's
// symbols are visible (link with -rdynamic); otherwise frames show as
// addresses in their module.
std::string render_backtrace(BacktraceStyle style);

}  // namespace case_runner::detail
