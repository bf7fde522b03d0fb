// The small-block pool the sweep's helper threads allocate names from: it
// serves only pooling threads and small sizes, hands out whole, aligned,
// non-overlapping blocks, takes back only its own blocks, and reuses what is
// freed, on the same thread, after a free on another thread, and after the
// thread that kept the blocks has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "wrenfallow/small_block_pool.hpp"

namespace {

namespace pool = wrenfallow::small_blocks;

std::uintptr_t address(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): an address as a number
}

TEST(SmallBlockPool, ServesOnlyPoolingThreadsAndSmallSizes) {
  EXPECT_EQ(pool::allocate(16), nullptr) << "not pooling";
  {
    const pool::PoolingScope pooling;
    EXPECT_EQ(pool::allocate(pool::kMaxBlock + 1), nullptr);
    {
      const pool::PoolingScope nested;
      void* block = pool::allocate(32);
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(pool::deallocate(block));
    }
    void* block = pool::allocate(32);  // still pooling after the nested scope
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(pool::deallocate(block));
  }
  EXPECT_EQ(pool::allocate(16), nullptr) << "pooling ended";

  EXPECT_FALSE(pool::deallocate(nullptr));
  void* foreign = std::malloc(32);  // NOLINT(cppcoreguidelines-no-malloc,hicpp-no-malloc)
  EXPECT_FALSE(pool::deallocate(foreign));
  std::free(foreign);  // NOLINT(cppcoreguidelines-no-malloc,hicpp-no-malloc,cppcoreguidelines-owning-memory)
}

// Every size a pooling thread may ask for, several blocks each, all filled
// at once: each block must be aligned and hold its full size without
// touching another.
TEST(SmallBlockPool, BlocksAreAlignedWholeAndApart) {
  const pool::PoolingScope pooling;
  struct Held {
    unsigned char* block;
    std::size_t size;
    unsigned char fill;
  };
  constexpr int kCopies = 3;
  std::vector<Held> held;
  held.reserve((pool::kMaxBlock + 1) * kCopies);
  for (std::size_t size = 0; size <= pool::kMaxBlock; ++size) {
    for (int copy = 0; copy < kCopies; ++copy) {
      auto* block = static_cast<unsigned char*>(pool::allocate(size));
      ASSERT_NE(block, nullptr) << "size " << size;
      EXPECT_EQ(address(block) % alignof(std::max_align_t), 0U) << "size " << size;
      const auto fill = static_cast<unsigned char>(held.size() * 7 + 1);
      std::memset(block, fill, size);
      held.push_back({block, size, fill});
    }
  }
  for (const Held& h : held) {
    for (std::size_t i = 0; i < h.size; ++i) ASSERT_EQ(h.block[i], h.fill) << "size " << h.size << " byte " << i;
  }
  for (const Held& h : held) EXPECT_TRUE(pool::deallocate(h.block));
}

std::vector<void*> allocate_many(std::size_t count, std::size_t size) {
  std::vector<void*> blocks;
  blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) blocks.push_back(pool::allocate(size));
  return blocks;
}

void free_all(const std::vector<void*>& blocks) {
  for (void* block : blocks) ASSERT_TRUE(pool::deallocate(block));
}

// Decoding one record after another must not take new memory for each: the
// blocks a thread freed are the ones it gets next, sizes of one class share
// them, and other classes do not.
TEST(SmallBlockPool, FreedBlocksAreReusedWithinTheirSizeClass) {
  const pool::PoolingScope pooling;
  constexpr std::size_t kCount = 5000;  // more than one chunk's worth
  const std::vector<void*> first = allocate_many(kCount, 40);
  free_all(first);
  const std::vector<void*> second = allocate_many(kCount, 33);  // same 48-byte class
  EXPECT_EQ(std::set<void*>(first.begin(), first.end()), std::set<void*>(second.begin(), second.end()));
  const std::vector<void*> other_class = allocate_many(10, 64);
  for (void* block : other_class) EXPECT_EQ(std::set<void*>(first.begin(), first.end()).count(block), 0U);
  free_all(second);
  free_all(other_class);
}

// A thread gets its own freed blocks back lowest address first, whatever
// order it freed them in: names decoded one batch after another land in
// consecutive memory, not wherever the last batch's blocks happened to be
// freed. A block freed below the ones handed out last comes back at once.
TEST(SmallBlockPool, FreedBlocksComeBackLowestAddressFirst) {
  const pool::PoolingScope pooling;
  constexpr std::size_t kSize = 96;  // a class the tests above use little
  constexpr std::size_t kCount = 2000;  // three chunks' worth
  std::vector<void*> first = allocate_many(kCount, kSize);
  for (std::size_t i = 1; i < kCount; ++i) ASSERT_LT(address(first[i - 1]), address(first[i])) << i;

  std::vector<void*> shuffled = first;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(96));
  free_all(shuffled);
  const std::vector<void*> second = allocate_many(kCount, kSize);
  EXPECT_EQ(second, first) << "not the same blocks in ascending order";

  ASSERT_TRUE(pool::deallocate(second[10]));
  EXPECT_EQ(pool::allocate(kSize), second[10]);
  void* next = pool::allocate(kSize);
  EXPECT_GT(address(next), address(second.back()));
  EXPECT_TRUE(pool::deallocate(next));
  free_all(second);
}

// Blocks freed by a thread that does not pool, and blocks kept by a pooling
// thread that has ended, go to the shared lists, from which a new pooling
// thread takes them before it carves new memory.
TEST(SmallBlockPool, BlocksOutliveTheirThreadAndComeBack) {
  constexpr std::size_t kSize = 200;  // a class no other test here uses
  constexpr std::size_t kCount = 300;
  std::vector<void*> kept_by_ended;
  std::vector<void*> handed_over;
  std::thread([&] {
    const pool::PoolingScope pooling;
    kept_by_ended = allocate_many(kCount, kSize);
    handed_over = allocate_many(kCount, kSize);
    free_all(kept_by_ended);  // on this thread's own lists until it ends
  }).join();
  free_all(handed_over);  // the test thread does not pool

  std::set<void*> returned(kept_by_ended.begin(), kept_by_ended.end());
  returned.insert(handed_over.begin(), handed_over.end());
  std::vector<void*> again;
  std::thread([&] {
    const pool::PoolingScope pooling;
    again = allocate_many(2 * kCount, kSize);
    free_all(again);
  }).join();
  for (void* block : again) EXPECT_EQ(returned.count(block), 1U) << "a new block while freed ones were waiting";
}

// Threads allocating and freeing at once, some blocks crossing to another
// thread: no block is ever held twice. (Run under ThreadSanitizer too.)
TEST(SmallBlockPool, ConcurrentThreadsNeverShareABlock) {
  constexpr int kThreads = 4;
  constexpr std::size_t kRounds = 200;
  constexpr std::size_t kPerRound = 50;
  std::vector<std::vector<std::uintptr_t>> live(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&live, t] {
      const pool::PoolingScope pooling;
      std::vector<void*> round;
      for (std::size_t r = 0; r < kRounds; ++r) {
        round = allocate_many(kPerRound, 16 + (r % 8) * 16);
        for (void* block : round) std::memset(block, t, 16);
        for (void* block : round) ASSERT_EQ(*static_cast<unsigned char*>(block), t);
        free_all(round);
      }
      round = allocate_many(kPerRound, 24);
      for (void* block : round) live[t].push_back(address(block));
      // Left allocated: the test thread frees them, not pooling.
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::uintptr_t> all;
  for (const auto& blocks : live) {
    for (const std::uintptr_t block : blocks) EXPECT_TRUE(all.insert(block).second) << "block held twice";
  }
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): back from the addresses kept above
  for (const std::uintptr_t block : all) EXPECT_TRUE(pool::deallocate(reinterpret_cast<void*>(block)));
}

}  // namespace
