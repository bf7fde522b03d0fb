#include "wrenfallow/small_block_pool.hpp"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace wrenfallow::small_blocks {
namespace {

// Sizes are rounded up to a multiple of 16 bytes (the alignment operator new
// promises); each of the 16 size classes takes whole 64 KiB chunks of one
// address range reserved at the first pooling scope. The chunk a block lies
// in tells its class, so a block needs no header: the range's first chunk
// holds one byte per chunk, its class (so a program that never pools does
// not carry the table).
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kMaxBlock / kGranule;
constexpr std::size_t kChunk = std::size_t{64} << 10;
constexpr std::size_t kRegion = std::size_t{4} << 30;  // address space only: pages are committed when touched
constexpr std::size_t kChunks = kRegion / kChunk;

constexpr std::size_t class_of(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
constexpr std::size_t block_size(std::size_t size_class) { return (size_class + 1) * kGranule; }

// A free block holds the link to the next one.
struct FreeBlock {
  FreeBlock* next;
};

// A list of free blocks that can be handed over whole.
struct BlockList {
  FreeBlock* head = nullptr;
  FreeBlock* tail = nullptr;

  void push(FreeBlock* block) {
    block->next = head;
    if (head == nullptr) tail = block;
    head = block;
  }
  // Also starts loading the block after it: freed blocks lie scattered, and
  // the next request for the class then finds its link in the cache.
  FreeBlock* pop() {
    FreeBlock* block = head;
    head = block->next;
    __builtin_prefetch(head);
    return block;
  }
  // Moves all of `other` in front of this list's blocks.
  void splice(BlockList& other) {
    if (other.head == nullptr) return;
    other.tail->next = head;
    if (head == nullptr) tail = other.tail;
    head = other.head;
    other = BlockList{};
  }
};

struct Region {
  std::once_flag reserved;
  std::atomic<std::uintptr_t> base{0};  // 0 until reserved (or if reserving failed)
  std::atomic<std::size_t> next_chunk{1};  // chunk 0 is the class table
  // Blocks freed by threads that are not pooling, and those left by pooling
  // threads that ended.
  std::mutex shared_mutex;
  std::array<BlockList, kClasses> shared;
};

// Constant-initialised and never destroyed, so blocks can still be freed
// while the program ends.
static_assert(std::is_trivially_destructible_v<Region>);
constinit Region the_region;

Region& region() { return the_region; }

void reserve(Region& r) {
  void* base = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                    -1, 0);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): an address compared as a number
  if (base != MAP_FAILED) r.base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
}

// The class of each chunk, at the start of the range. An entry is written
// once, by the thread that takes the chunk, before any block of it exists;
// it is read only for blocks, which reach other threads through whatever
// synchronisation hands the objects over.
std::uint8_t* chunk_classes(std::uintptr_t base) {
  static_assert(kChunks <= kChunk);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the reserved range's own address
  return reinterpret_cast<std::uint8_t*>(base);
}

// Plain thread-local state: reading it costs no initialisation check, so
// every allocation can ask it cheaply.
thread_local unsigned pooling_depth = 0;

// A pooling thread's own lists and the unused rest of its current chunk per
// class. Built the first time the thread pools.
struct ThreadLists {
  std::array<BlockList, kClasses> free;
  std::array<std::byte*, kClasses> carve{};
  std::array<std::byte*, kClasses> carve_end{};

  ThreadLists() = default;
  ThreadLists(const ThreadLists&) = delete;
  ThreadLists& operator=(const ThreadLists&) = delete;
  ThreadLists(ThreadLists&&) = delete;
  ThreadLists& operator=(ThreadLists&&) = delete;

  // The blocks this thread kept go to the shared lists for other threads.
  ~ThreadLists() {
    Region& r = region();
    const std::lock_guard lock(r.shared_mutex);
    for (std::size_t c = 0; c < kClasses; ++c) r.shared[c].splice(free[c]);
  }
};

ThreadLists& thread_lists() {
  thread_local ThreadLists lists;
  return lists;
}

// The next block when the thread's own list of the class is empty: the rest
// of its chunk, then the shared list, then a new chunk.
void* refill(ThreadLists& lists, std::size_t size_class) {
  const std::size_t size = block_size(size_class);
  std::byte*& carve = lists.carve[size_class];
  if (carve != nullptr && static_cast<std::size_t>(lists.carve_end[size_class] - carve) >= size) {
    void* block = carve;
    carve += size;
    return block;
  }
  Region& r = region();
  {
    const std::lock_guard lock(r.shared_mutex);
    if (r.shared[size_class].head != nullptr) {
      lists.free[size_class].splice(r.shared[size_class]);
      return lists.free[size_class].pop();
    }
  }
  const std::uintptr_t base = r.base.load(std::memory_order_acquire);
  if (base == 0) return nullptr;
  const std::size_t chunk = r.next_chunk.fetch_add(1, std::memory_order_relaxed);
  if (chunk >= kChunks) return nullptr;
  chunk_classes(base)[chunk] = static_cast<std::uint8_t>(size_class);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the reserved range's own address
  auto* start = reinterpret_cast<std::byte*>(base + chunk * kChunk);
  carve = start + size;
  lists.carve_end[size_class] = start + kChunk;
  return start;
}

}  // namespace

PoolingScope::PoolingScope() noexcept {
  Region& r = region();
  std::call_once(r.reserved, [&r] { reserve(r); });
  ++pooling_depth;
}

PoolingScope::~PoolingScope() { --pooling_depth; }

void* allocate(std::size_t size) noexcept {
  if (pooling_depth == 0 || size > kMaxBlock) return nullptr;
  const std::size_t size_class = class_of(size);
  ThreadLists& lists = thread_lists();
  BlockList& list = lists.free[size_class];
  if (list.head != nullptr) return list.pop();
  return refill(lists, size_class);
}

bool deallocate(void* block) noexcept {
  Region& r = region();
  const std::uintptr_t base = r.base.load(std::memory_order_relaxed);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an address compared as a number
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (base == 0 || address - base >= kRegion) return false;
  const std::size_t size_class = chunk_classes(base)[(address - base) / kChunk];
  auto* free_block = static_cast<FreeBlock*>(block);
  if (pooling_depth > 0) {
    thread_lists().free[size_class].push(free_block);
  } else {
    const std::lock_guard lock(r.shared_mutex);
    r.shared[size_class].push(free_block);
  }
  return true;
}

}  // namespace wrenfallow::small_blocks
