#pragma once

// Asks the C library's allocator to keep the memory the program frees for its
// next allocations rather than hand it back to the system straight away. The
// sweep builds and frees a record of a million or so entries per DualDidMapper
// resource; with the allocator's moving defaults it returned much of that
// memory after each record and took it back, page fault by page fault, for
// the next one. Peak memory stays what the largest records need at once. Call
// before any other thread starts (the settings are process-wide); where the
// allocator has no such settings, nothing changes.
void keep_freed_heap_memory();
