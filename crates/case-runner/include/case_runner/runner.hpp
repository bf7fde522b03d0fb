#pragma once

#include <span>
#include <string>

#include "case_runner/descriptor.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/report.hpp"

namespace case_runner {

// The runner's entry for a test program: reads the process's arguments and
// environment, lists or runs `registry`, and returns only when the process
// is to end with status 0. Every other ending (rejected command line, failed
// case, failed report write, unusable setting) ends the process from inside
// with status 101. Call it once, from the main thread. SIGPIPE is ignored,
// so a closed standard output shows as a failed write that is reported. A
// case that overflows its stack, or fails while a failure is being handled,
// aborts the process after its captured output and a message naming it.
void test_main(std::span<const CaseDescriptor> registry);

// The same run with explicit arguments, environment and report output,
// returning the exit status (0 or 101) instead of ending the process. For
// tests of the runner itself; error messages and the main thread's failure
// reports still go to the process's standard error. Cases abandoned by fail
// fast keep running on detached threads after it returns. Process-wide
// settings it touches: the backtrace style of failure reports and the
// handlers for stack overflow and std::terminate.
int run(std::span<const std::string> args, std::span<const CaseDescriptor> registry,
        const Environment& env, ReportOutput& output);

}  // namespace case_runner
