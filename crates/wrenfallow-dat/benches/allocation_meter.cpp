// The global allocation functions of a benchmark that measures its heap:
// malloc and free, counting the usable size of every chunk.
#include "allocation_meter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
constexpr std::size_t kChunkHeader = sizeof(std::size_t);

void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t size = malloc_usable_size(p) + kChunkHeader;
  const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}

// The heap itself, under the replaced functions (which cannot use new).
void* take(std::size_t size) {
  return counted(std::malloc(size == 0 ? 1 : size));  // NOLINT(cppcoreguidelines-no-malloc): under operator new
}

void* take_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  return counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}

void give(void* p) {
  if (p == nullptr) return;
  live.fetch_sub(malloc_usable_size(p) + kChunkHeader, std::memory_order_relaxed);
  std::free(p);  // NOLINT(cppcoreguidelines-no-malloc): under operator delete
}

}  // namespace

std::size_t heap_live() { return live.load(); }
void heap_reset_peak() { peak.store(heap_live()); }
std::size_t heap_peak() { return peak.load(); }

void* operator new(std::size_t size) { return take(size); }
void* operator new[](std::size_t size) { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
// Temporary buffers (std::stable_sort) use the nothrow form and return through
// the plain delete, so it must be counted the same way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return take(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void* operator new(std::size_t size, std::align_val_t a) { return take_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return take_aligned(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { give(p); }
