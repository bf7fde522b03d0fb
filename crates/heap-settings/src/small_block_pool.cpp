#include "wrenfallow/small_block_pool.hpp"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>

namespace wrenfallow::small_blocks {
namespace {

// Sizes are rounded up to a multiple of 16 bytes (the alignment operator new
// promises); each of the 16 size classes takes whole 64 KiB chunks of one
// address range reserved at the first pooling scope. The chunk a block lies
// in tells its class, so a block needs no header: the range's first chunk
// holds one byte per chunk, its class (so a program that never pools does
// not carry the table).
//
// A chunk belongs to the thread that took it, which keeps one bit per block
// in the chunk's own header: set while the block is free. The owner frees
// by setting the bit and allocates by taking the lowest set bits of a word
// at a time, so the blocks it hands out follow one another in memory
// whatever order they were freed in: a batch of names decoded after the
// last batch was freed is written into consecutive cache lines and pages,
// not scattered over them as a list of freed blocks would scatter it, and a
// free never touches the freed block itself. A block freed by any other
// thread goes to a list all threads share.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kMaxBlock / kGranule;
constexpr std::size_t kChunk = std::size_t{64} << 10;
constexpr std::size_t kRegion = std::size_t{4} << 30;  // address space only: pages are committed when touched
constexpr std::size_t kChunks = kRegion / kChunk;

constexpr std::size_t class_of(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
constexpr std::size_t block_size(std::size_t size_class) { return (size_class + 1) * kGranule; }

struct ThreadLists;

// The start of every chunk; its blocks follow from kHeaderSize on.
struct ChunkHeader {
  static constexpr std::size_t kWords = 64;  // enough bits for the smallest class

  // The owning thread's lists, null once that thread has ended. Read by any
  // thread that frees a block of the chunk, written by the owner (when it
  // ends) and by a thread adopting the chunk, both under the shared mutex.
  std::atomic<const ThreadLists*> owner{nullptr};
  // The rest belongs to the owner.
  ChunkHeader* next = nullptr;  // the owner's next chunk of the class, in the order it took them
  std::size_t rank = 0;         // the chunk's place in that order
  std::size_t free_count = 0;   // bits set below
  std::array<std::uint64_t, kWords> free_bits{};
};

constexpr std::size_t kHeaderSize = 1024;
static_assert(sizeof(ChunkHeader) <= kHeaderSize && kHeaderSize % kGranule == 0);
static_assert((kChunk - kHeaderSize) / kGranule <= ChunkHeader::kWords * 64);

constexpr std::size_t blocks_per_chunk(std::size_t size_class) {
  return (kChunk - kHeaderSize) / block_size(size_class);
}

constexpr std::size_t words_per_chunk(std::size_t size_class) { return (blocks_per_chunk(size_class) + 63) / 64; }

// Block offsets within a chunk are exact multiples of the block size below
// 2^16, so multiplying by a rounded-up reciprocal divides them exactly.
constexpr std::array<std::uint64_t, kClasses> make_reciprocals() {
  std::array<std::uint64_t, kClasses> table{};
  for (std::size_t c = 0; c < kClasses; ++c) {
    table[c] = ((std::uint64_t{1} << 32) + block_size(c) - 1) / block_size(c);
  }
  return table;
}

constexpr std::array<std::uint64_t, kClasses> kReciprocals = make_reciprocals();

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
  FreeBlock* pop() {
    FreeBlock* block = head;
    head = block->next;
    if (head == nullptr) tail = nullptr;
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

// A class's chunks in the order they were taken.
struct ChunkQueue {
  ChunkHeader* first = nullptr;
  ChunkHeader* last = nullptr;

  void append(ChunkHeader* chunk) {
    chunk->next = nullptr;
    if (last == nullptr) {
      first = chunk;
    } else {
      last->next = chunk;
    }
    last = chunk;
  }
};

struct Region {
  std::once_flag reserved;
  std::atomic<std::uintptr_t> base{0};  // 0 until reserved (or if reserving failed)
  std::atomic<std::size_t> next_chunk{1};  // chunk 0 is the class table
  // Guards the two below and every change of a chunk's owner.
  std::mutex shared_mutex;
  // Blocks freed by threads that do not own them.
  std::array<BlockList, kClasses> shared;
  // Chunks whose owner has ended, with the blocks that were free then, in
  // the order their owners took them.
  std::array<ChunkQueue, kClasses> orphans;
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

std::byte* blocks_of(ChunkHeader* chunk) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the chunk's bytes after its header
  return reinterpret_cast<std::byte*>(chunk) + kHeaderSize;
}

// Where a thread stands in its chunks of one class. Blocks are handed out
// lowest first: by chunk in the order they were taken, then by address.
struct ClassState {
  ChunkQueue chunks;
  std::size_t next_rank = 0;
  // No free bit lies before this word (null: none in any chunk).
  ChunkHeader* hint_chunk = nullptr;
  std::size_t hint_word = 0;
  // Free blocks taken from one word and not yet handed out; their bits are
  // clear meanwhile.
  std::uint64_t taken = 0;
  ChunkHeader* taken_chunk = nullptr;
  std::size_t taken_word = 0;
  BlockList shared;  // blocks taken from the shared list

  // Puts the blocks taken but not handed out back to their bits.
  void give_back_taken() {
    if (taken == 0) return;
    taken_chunk->free_bits[taken_word] |= taken;
    taken_chunk->free_count += static_cast<std::size_t>(std::popcount(taken));
    taken = 0;
  }

  // Takes the first word with free blocks from the hint on. False when no
  // chunk has any.
  bool take_next_word(std::size_t size_class) {
    const std::size_t words = words_per_chunk(size_class);
    std::size_t w = hint_word;
    for (ChunkHeader* chunk = hint_chunk; chunk != nullptr; chunk = chunk->next, w = 0) {
      if (chunk->free_count == 0) continue;
      for (; w < words; ++w) {
        const std::uint64_t bits = chunk->free_bits[w];
        if (bits == 0) continue;
        chunk->free_bits[w] = 0;
        chunk->free_count -= static_cast<std::size_t>(std::popcount(bits));
        taken = bits;
        taken_chunk = chunk;
        taken_word = w;
        hint_chunk = chunk;
        hint_word = w + 1;
        return true;
      }
    }
    hint_chunk = nullptr;
    return false;
  }

  // Hands out the lowest block of the word taken last.
  void* take_block(std::size_t size_class) {
    const auto bit = static_cast<std::size_t>(std::countr_zero(taken));
    taken &= taken - 1;
    return blocks_of(taken_chunk) + (taken_word * 64 + bit) * block_size(size_class);
  }

  // The owner frees block `index` of `chunk`. A block below the hint moves
  // the hint back to it, and whatever was taken goes back, so the next
  // request gets the lowest free block again.
  void free_block(ChunkHeader* chunk, std::size_t index) {
    const std::size_t w = index / 64;
    chunk->free_bits[w] |= std::uint64_t{1} << (index % 64);
    ++chunk->free_count;
    if (hint_chunk == nullptr || chunk->rank < hint_chunk->rank ||
        (chunk == hint_chunk && w < hint_word)) {
      give_back_taken();
      hint_chunk = chunk;
      hint_word = w;
    }
  }

  void add_chunk(ChunkHeader* chunk) {
    chunk->rank = next_rank++;
    chunks.append(chunk);
  }
};

// Plain thread-local state: reading it costs no initialisation check, so
// every allocation and free can ask it cheaply.
thread_local unsigned pooling_depth = 0;
thread_local ThreadLists* this_thread_lists = nullptr;

// A pooling thread's chunks and where it stands in them, per class. Built
// the first time the thread pools.
struct ThreadLists {
  std::array<ClassState, kClasses> classes;

  ThreadLists() { this_thread_lists = this; }
  ThreadLists(const ThreadLists&) = delete;
  ThreadLists& operator=(const ThreadLists&) = delete;
  ThreadLists(ThreadLists&&) = delete;
  ThreadLists& operator=(ThreadLists&&) = delete;

  // The thread's chunks, with every block free in them, go to the orphans
  // for the next thread that needs a chunk; blocks it took from the shared
  // list go back there.
  ~ThreadLists() {
    Region& r = region();
    const std::lock_guard lock(r.shared_mutex);
    for (std::size_t c = 0; c < kClasses; ++c) {
      ClassState& state = classes[c];
      state.give_back_taken();
      for (ChunkHeader* chunk = state.chunks.first; chunk != nullptr;) {
        ChunkHeader* const next = chunk->next;
        chunk->owner.store(nullptr, std::memory_order_relaxed);
        r.orphans[c].append(chunk);
        chunk = next;
      }
      r.shared[c].splice(state.shared);
    }
    this_thread_lists = nullptr;
  }
};

ThreadLists& thread_lists() {
  thread_local ThreadLists lists;
  return lists;
}

// Sets every block's bit in a chunk not used before.
void mark_all_free(ChunkHeader* chunk, std::size_t size_class) {
  const std::size_t blocks = blocks_per_chunk(size_class);
  for (std::size_t w = 0; w < blocks / 64; ++w) chunk->free_bits[w] = ~std::uint64_t{0};
  if (blocks % 64 != 0) chunk->free_bits[blocks / 64] = (std::uint64_t{1} << (blocks % 64)) - 1;
  chunk->free_count = blocks;
}

// A block when the thread's chunks of the class have no free one: from the
// shared list, else from the chunks of threads that ended, else from a new
// chunk. Null when the range is used up.
void* refill(ThreadLists& lists, std::size_t size_class) {
  ClassState& state = lists.classes[size_class];
  if (state.shared.head != nullptr) return state.shared.pop();
  Region& r = region();
  {
    const std::lock_guard lock(r.shared_mutex);
    if (r.shared[size_class].head != nullptr) {
      state.shared.splice(r.shared[size_class]);
      return state.shared.pop();
    }
    ChunkQueue& orphans = r.orphans[size_class];
    if (orphans.first != nullptr) {
      // Every chunk the thread has is full, so the adopted ones come next.
      state.hint_chunk = orphans.first;
      state.hint_word = 0;
      for (ChunkHeader* chunk = orphans.first; chunk != nullptr;) {
        ChunkHeader* const next = chunk->next;
        chunk->owner.store(&lists, std::memory_order_relaxed);
        state.add_chunk(chunk);
        chunk = next;
      }
      orphans = ChunkQueue{};
    }
  }
  if (state.take_next_word(size_class)) return state.take_block(size_class);
  const std::uintptr_t base = r.base.load(std::memory_order_acquire);
  if (base == 0) return nullptr;
  const std::size_t chunk = r.next_chunk.fetch_add(1, std::memory_order_relaxed);
  if (chunk >= kChunks) return nullptr;
  chunk_classes(base)[chunk] = static_cast<std::uint8_t>(size_class);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the reserved range's own address
  auto* header = new (reinterpret_cast<void*>(base + chunk * kChunk)) ChunkHeader;
  header->owner.store(&lists, std::memory_order_relaxed);
  state.add_chunk(header);
  mark_all_free(header, size_class);
  state.hint_chunk = header;
  state.hint_word = 0;
  state.take_next_word(size_class);
  return state.take_block(size_class);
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
  ClassState& state = lists.classes[size_class];
  if (state.taken != 0 || state.take_next_word(size_class)) return state.take_block(size_class);
  return refill(lists, size_class);
}

bool deallocate(void* block) noexcept {
  Region& r = region();
  const std::uintptr_t base = r.base.load(std::memory_order_relaxed);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an address compared as a number
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  if (base == 0 || address - base >= kRegion) return false;
  const std::size_t chunk = (address - base) / kChunk;
  const std::size_t size_class = chunk_classes(base)[chunk];
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the chunk's own address
  auto* header = reinterpret_cast<ChunkHeader*>(base + chunk * kChunk);
  // A thread finds its own lists here only for its own chunks: a chunk
  // changes owner only when its owner has ended, or while it has none.
  if (this_thread_lists != nullptr && header->owner.load(std::memory_order_relaxed) == this_thread_lists) {
    const std::uint64_t offset = address - base - chunk * kChunk - kHeaderSize;
    this_thread_lists->classes[size_class].free_block(header, (offset * kReciprocals[size_class]) >> 32);
    return true;
  }
  const std::lock_guard lock(r.shared_mutex);
  r.shared[size_class].push(static_cast<FreeBlock*>(block));
  return true;
}

}  // namespace wrenfallow::small_blocks
