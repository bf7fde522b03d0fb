#pragma once

namespace archive_tool {

// Asks the C library's allocator to keep memory the program frees for its
// own later use rather than hand it back to the system at once, and to serve
// large blocks (up to 32 MiB) from that kept memory too. For commands that
// decode one large entry after another: giving each one's memory back and
// faulting fresh pages in for the next costs more than the decoding. Peak
// memory is unchanged (the freed memory is reused, not added to). Does
// nothing where the allocator has no such settings. Call it before the
// program starts any thread.
void keep_freed_memory_for_reuse() noexcept;

}  // namespace archive_tool
