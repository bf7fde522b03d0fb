#pragma once

// Lets a test see the largest single heap request made while a probe is
// alive, to show that hostile sizes in the input never turn into matching
// allocations. It replaces the global operator new and delete for the whole
// test program, so include it from exactly one source file per program.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_probe_detail {
inline std::atomic<bool> armed{false};
inline std::atomic<std::size_t> largest{0};
// Requests above this size fail with std::bad_alloc while a probe is alive.
inline std::atomic<std::size_t> refuse_above{static_cast<std::size_t>(-1)};

inline void note(std::size_t size) {
  if (!armed.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
}  // namespace allocation_probe_detail

// Records the largest request from construction to destruction. One probe at
// a time.
class AllocationProbe {
 public:
  AllocationProbe() {
    allocation_probe_detail::largest = 0;
    allocation_probe_detail::armed = true;
  }
  // Also makes every request above `limit` bytes fail with std::bad_alloc,
  // to show what code does when a large reservation cannot be had.
  explicit AllocationProbe(std::size_t limit) : AllocationProbe() { allocation_probe_detail::refuse_above = limit; }
  ~AllocationProbe() {
    allocation_probe_detail::armed = false;
    allocation_probe_detail::refuse_above = static_cast<std::size_t>(-1);
  }
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  std::size_t largest_request() const { return allocation_probe_detail::largest; }
};

void* operator new(std::size_t size) {
  allocation_probe_detail::note(size);
  if (allocation_probe_detail::armed.load(std::memory_order_relaxed) &&
      size > allocation_probe_detail::refuse_above.load(std::memory_order_relaxed)) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

// Kept out of line: inlined into callers, the free() would look to the
// compiler like a mismatch with the operator new that made the pointer.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The library's temporary buffers (std::stable_sort) come from the nothrow
// form and go back through the plain delete above, so it must allocate the
// same way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocation_probe_detail::note(size);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
