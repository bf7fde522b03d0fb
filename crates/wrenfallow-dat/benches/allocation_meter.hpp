#pragma once

// Counts the heap bytes a benchmark program holds, now and at its peak.
// allocation_meter.cpp replaces the global allocation functions of the
// program that links it, so only the benchmarks listed in this directory's
// CMakeLists.txt link it (one that includes this header without it fails to
// link). Sizes are the allocator's usable sizes, so the figures include its
// rounding; its per-chunk header (8 bytes with glibc) is added.

#include <cstddef>

// Heap bytes held right now.
std::size_t heap_live();
// Starts a new peak measurement from the current level.
void heap_reset_peak();
// The most heap bytes held at once since the last reset.
std::size_t heap_peak();
