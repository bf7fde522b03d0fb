// The global allocation functions of a test program that uses
// AllocationProbe: plain malloc and free, noting each request's size while a
// probe is alive.
#include "allocation_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> largest{0};
// Requests above this size fail with std::bad_alloc while a probe is alive.
std::atomic<std::size_t> refuse_above{static_cast<std::size_t>(-1)};

void note(std::size_t size) {
  if (!armed.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

// The heap itself, under the replaced functions (which cannot use new).
void* take(std::size_t size) {
  return std::malloc(size == 0 ? 1 : size);  // NOLINT(cppcoreguidelines-no-malloc): under operator new
}
void give(void* p) {
  std::free(p);  // NOLINT(cppcoreguidelines-no-malloc): under operator delete
}

}  // namespace

AllocationProbe::AllocationProbe() {
  largest = 0;
  armed = true;
}

AllocationProbe::AllocationProbe(std::size_t limit) : AllocationProbe() { refuse_above = limit; }

AllocationProbe::~AllocationProbe() {
  armed = false;
  refuse_above = static_cast<std::size_t>(-1);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): asks about this probe's window
std::size_t AllocationProbe::largest_request() const { return largest; }

void* operator new(std::size_t size) {
  note(size);
  if (armed.load(std::memory_order_relaxed) && size > refuse_above.load(std::memory_order_relaxed)) {
    throw std::bad_alloc();
  }
  if (void* p = take(size)) return p;
  throw std::bad_alloc();
}

// Kept out of line: inlined into callers, the free() would look to the
// compiler like a mismatch with the operator new that made the pointer.
[[gnu::noinline]] void operator delete(void* p) noexcept { give(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { give(p); }

// The library's temporary buffers (std::stable_sort) come from the nothrow
// form and go back through the plain delete above, so it must allocate the
// same way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  note(size);
  return take(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
