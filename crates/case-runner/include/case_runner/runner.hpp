#pragma once

#include <span>

#include "case_runner/descriptor.hpp"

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

}  // namespace case_runner
