#pragma once

// Lets a test see the largest single heap request made while a probe is
// alive, to show that hostile sizes in the input never turn into matching
// allocations. allocation_probe.cpp replaces the global operator new and
// delete for the whole test program, so only the tests listed in this
// directory's CMakeLists.txt link it; a test that includes this header without
// it fails to link rather than measuring nothing.

#include <cstddef>

// Records the largest request from construction to destruction. One probe at
// a time.
class AllocationProbe {
 public:
  AllocationProbe();
  // Also makes every request above `limit` bytes fail with std::bad_alloc,
  // to show what code does when a large reservation cannot be had.
  explicit AllocationProbe(std::size_t limit);
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  std::size_t largest_request() const;
};
