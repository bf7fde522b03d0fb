#pragma once

#include <span>
#include <string>

#include "case_runner/descriptor.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/report.hpp"

namespace case_runner::detail {

// test_main's run with explicit arguments, environment and report output,
// returning the exit status (0 or 101) instead of ending the process. For
// tests of the runner itself; error messages and the main thread's failure
// reports still go to the process's standard error. Cases abandoned by fail
// fast keep running on detached threads after it returns. Process-wide
// settings it touches: the backtrace style of failure reports and the
// handlers for stack overflow and std::terminate.
int run(std::span<const std::string> args, std::span<const CaseDescriptor> registry,
        const Environment& env, ReportOutput& output);

}  // namespace case_runner::detail
