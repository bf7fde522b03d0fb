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
// with status 101. Call it once, from the main thread.
void test_main(std::span<const CaseDescriptor> registry);

// The same run with explicit arguments, environment and report output,
// returning the exit status instead of ending the process. For tests of the
// runner itself; error messages still go to the process's standard error.
int run(std::span<const std::string> args, std::span<const CaseDescriptor> registry,
        const Environment& env, ReportOutput& output);

}  // namespace case_runner
