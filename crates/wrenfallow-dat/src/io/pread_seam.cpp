#include "io/pread_seam.hpp"

#include <unistd.h>

#include <atomic>

namespace wrenfallow::dat::pread_seam {
namespace {

// Relaxed: the function is swapped only by tests, never to order other memory.
std::atomic<PreadFunction> active_pread{&::pread};

}  // namespace

void set(PreadFunction function) noexcept {
  active_pread.store(function != nullptr ? function : &::pread, std::memory_order_relaxed);
}

PreadFunction current() noexcept { return active_pread.load(std::memory_order_relaxed); }

}  // namespace wrenfallow::dat::pread_seam
