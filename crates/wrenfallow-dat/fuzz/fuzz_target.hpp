#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string_view>

namespace wrenfallow::dat::fuzz {

// Checks one property of the code under test. A broken property is a finding
// like a crash: the reason and the place go to standard error and the process
// aborts, which libFuzzer records as a crash (with the input saved) and which
// fails the replay test.
void fuzz_check(bool holds, std::string_view property,
                std::source_location where = std::source_location::current());

}  // namespace wrenfallow::dat::fuzz

// One fuzz target: runs the code under test on one input and checks its
// properties. Every target file defines this function once; the libFuzzer
// entry point and the replay program call it, so a fuzzing campaign and the
// regression replay exercise exactly the same code. Returns 0 (libFuzzer's
// "keep going").
int fuzz_one(const std::uint8_t* data, std::size_t size);
