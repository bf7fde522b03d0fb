#include "memory_reuse.hpp"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace archive_tool {

void keep_freed_memory_for_reuse() noexcept {
#if defined(__GLIBC__)
  constexpr int kLargestHeapBlock = 32 * 1024 * 1024;  // the most glibc allows below mmap
  constexpr int kTrimAbove = 64 * 1024 * 1024;
  // Each is a hint; if one is refused the allocator keeps its default.
  (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);  // NOLINT(concurrency-mt-unsafe): called before any thread starts
  (void)mallopt(M_TRIM_THRESHOLD, kTrimAbove);         // NOLINT(concurrency-mt-unsafe): as above
#endif
}

}  // namespace archive_tool
