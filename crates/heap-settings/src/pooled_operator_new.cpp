// The program's replacements of the ordinary allocation functions: requests
// from pooling threads are served by the small-block pool, everything else
// as the C++ library would (the C library's allocator, the new-handler, and
// std::bad_alloc). Linked into a program, never into a library.
#include <cstdlib>
#include <new>

#include "wrenfallow/small_block_pool.hpp"

namespace {

void* allocate_or_null(std::size_t size) noexcept {
  if (void* block = wrenfallow::small_blocks::allocate(size)) return block;
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,hicpp-no-malloc): this is the allocator
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_or_throw(std::size_t size) {
  for (;;) {
    if (void* block = allocate_or_null(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void release(void* block) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,hicpp-no-malloc,cppcoreguidelines-owning-memory): this is the allocator
  if (!wrenfallow::small_blocks::deallocate(block)) std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate_or_throw(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
