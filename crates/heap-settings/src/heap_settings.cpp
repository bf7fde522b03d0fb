#include "wrenfallow/heap_settings.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace wrenfallow {

void keep_freed_heap_memory() noexcept {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Blocks up to 32 MiB (the largest threshold glibc accepts on 64-bit
  // systems) come from the heap instead of a mapping of their own, and the
  // heap gives memory back only when 1 GiB lies free at its top. Fixing both
  // also stops glibc from moving them as blocks are freed. A refused setting
  // leaves the default: slower, never wrong.
  constexpr int kMmapThreshold = 32 << 20;
  constexpr int kTrimThreshold = 1 << 30;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called once, before any other thread starts
  [[maybe_unused]] const bool mmap_set = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): called once, before any other thread starts
  [[maybe_unused]] const bool trim_set = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
#endif
}

}  // namespace wrenfallow
