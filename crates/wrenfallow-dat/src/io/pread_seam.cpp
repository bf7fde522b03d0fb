#include "io/pread_seam.hpp"

#include <unistd.h>

#include <atomic>

namespace wrenfallow::dat::pread_seam {
namespace {

// Relaxed: the functions are swapped only by tests, never to order other memory.
std::atomic<PreadFunction> active_pread{&::pread};
std::atomic<PreadvFunction> active_preadv{&::preadv};

}  // namespace

void set(PreadFunction function) noexcept {
  active_pread.store(function != nullptr ? function : &::pread, std::memory_order_relaxed);
}

void set_vectored(PreadvFunction function) noexcept {
  active_preadv.store(function != nullptr ? function : &::preadv, std::memory_order_relaxed);
}

PreadFunction current() noexcept { return active_pread.load(std::memory_order_relaxed); }

PreadvFunction current_vectored() noexcept { return active_preadv.load(std::memory_order_relaxed); }

}  // namespace wrenfallow::dat::pread_seam
