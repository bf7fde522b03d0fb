#pragma once

namespace wrenfallow {

// Asks the C library's allocator to keep the memory the program frees for its
// next allocations rather than hand it back to the system straight away, and
// to serve large blocks (up to 32 MiB) from that kept memory too. For programs
// that decode one large entry after another (a DualDidMapper record builds and
// frees a million or so map entries): with the allocator's moving defaults,
// much of that memory was returned after each record and taken back, page
// fault by page fault, for the next one. Peak memory stays what the largest
// entries need at once. Process-wide: call before the program starts any
// thread. Where the allocator has no such settings, nothing changes.
void keep_freed_heap_memory() noexcept;

}  // namespace wrenfallow
