// libFuzzer's entry point; the target itself is fuzz_one, which the replay
// program calls the same way.
#include "fuzz_target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_one(data, size);
}
