#pragma once

#include <cstddef>

// Small blocks kept for reuse by the threads that ask for them: for threads
// that build and free hundreds of thousands of small objects one batch after
// another (a decoded record's names), where the C library's allocator spent
// more time on each string than decoding it. A program opts in by linking
// the replacement allocation functions (target wrenfallow_pooled_operator_new),
// which serve operator new from here on pooling threads and fall back to the
// C library everywhere else; without them a PoolingScope changes nothing.
namespace wrenfallow::small_blocks {

// The largest request served; larger ones go elsewhere.
inline constexpr std::size_t kMaxBlock = 256;

// Marks the calling thread as pooling while it lives; scopes nest. A pooling
// thread takes whole chunks of memory per size class and owns them: the
// blocks of its chunks that it frees, pooling or not, are kept for its next
// requests, which get the lowest free block first, so a batch allocated
// after a batch was freed lies in consecutive memory. Blocks freed by other
// threads go to a list all threads share; when the thread ends, its chunks,
// with their free blocks, go to the next thread that needs a chunk.
class PoolingScope {
 public:
  PoolingScope() noexcept;
  ~PoolingScope();
  PoolingScope(const PoolingScope&) = delete;
  PoolingScope& operator=(const PoolingScope&) = delete;
  PoolingScope(PoolingScope&&) = delete;
  PoolingScope& operator=(PoolingScope&&) = delete;
};

// A block of at least `size` bytes, aligned for any fundamental type, when
// the calling thread is pooling and `size` is at most kMaxBlock. Null
// otherwise, or when the pool's address range (reserved once, committed
// page by page as it is used) is used up: the caller then allocates
// elsewhere. Thread-safe.
void* allocate(std::size_t size) noexcept;

// Takes back `block` and returns true when it came from allocate(), on
// whichever thread; returns false for any other pointer (null included),
// which stays the caller's to free. Thread-safe.
bool deallocate(void* block) noexcept;

}  // namespace wrenfallow::small_blocks
