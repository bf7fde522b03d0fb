#pragma once

// Counts the heap bytes a benchmark program holds, now and at its peak, by
// replacing the global allocation functions (include from exactly one source
// file per program). Sizes are the allocator's usable sizes, so the figures
// include its rounding; its per-chunk header (8 bytes with glibc) is added.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_meter_detail {
inline std::atomic<std::size_t> live{0};
inline std::atomic<std::size_t> peak{0};
constexpr std::size_t kChunkHeader = sizeof(std::size_t);

inline void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t size = malloc_usable_size(p) + kChunkHeader;
  const std::size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}

inline void* take(std::size_t size) { return counted(std::malloc(size == 0 ? 1 : size)); }

inline void* take_aligned(std::size_t size, std::align_val_t alignment) {
  const std::size_t align = static_cast<std::size_t>(alignment);
  return counted(std::aligned_alloc(align, (size + align - 1) / align * align));
}

inline void give(void* p) {
  if (p == nullptr) return;
  live.fetch_sub(malloc_usable_size(p) + kChunkHeader, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace allocation_meter_detail

// Heap bytes held right now.
inline std::size_t heap_live() { return allocation_meter_detail::live.load(); }
// Starts a new peak measurement from the current level.
inline void heap_reset_peak() { allocation_meter_detail::peak.store(heap_live()); }
// The most heap bytes held at once since the last reset.
inline std::size_t heap_peak() { return allocation_meter_detail::peak.load(); }

void* operator new(std::size_t size) { return allocation_meter_detail::take(size); }
void* operator new[](std::size_t size) { return allocation_meter_detail::take(size); }
void operator delete(void* p) noexcept { allocation_meter_detail::give(p); }
void operator delete[](void* p) noexcept { allocation_meter_detail::give(p); }
void operator delete(void* p, std::size_t) noexcept { allocation_meter_detail::give(p); }
void operator delete[](void* p, std::size_t) noexcept { allocation_meter_detail::give(p); }
// Temporary buffers (std::stable_sort) use the nothrow form and return through
// the plain delete, so it must be counted the same way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocation_meter_detail::take(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { allocation_meter_detail::give(p); }
void* operator new(std::size_t size, std::align_val_t a) { return allocation_meter_detail::take_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocation_meter_detail::take_aligned(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { allocation_meter_detail::give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { allocation_meter_detail::give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { allocation_meter_detail::give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { allocation_meter_detail::give(p); }
