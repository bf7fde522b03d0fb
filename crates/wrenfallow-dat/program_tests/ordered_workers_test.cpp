// The sweep's helper threads: results come back in index order whatever order
// they finish in, no further ahead than the window allows, exceptions surface
// at their own index on the consumer's thread, and a consumer that stops
// early (as a failed check does) leaves nothing running.
#include "ordered_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Later indices finish first: each item's delay shrinks with its index.
std::size_t slow_then_fast(std::size_t i, std::size_t count) {
  std::this_thread::sleep_for(std::chrono::microseconds(50 * ((count - i) % 7)));
  return i * i;
}

TEST(OrderedWorkers, ResultsComeInIndexOrderForAnyNumberOfHelpers) {
  constexpr std::size_t kCount = 200;
  for (const std::size_t helpers : {0U, 1U, 2U, 5U}) {
    OrderedWorkers<std::size_t> workers(kCount, helpers, std::max<std::size_t>(helpers, 1),
                                        [](std::size_t i) { return slow_then_fast(i, kCount); });
    for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(workers.take(), i * i) << helpers << " helpers";
  }
}

// With a slow consumer the helpers wait instead of running ahead: an item is
// started only while fewer than `window` results are waiting to be taken.
// (The count of taken items here lags take() by at most one, hence the + 1.)
TEST(OrderedWorkers, HelpersStayWithinTheWindow) {
  constexpr std::size_t kCount = 100;
  constexpr std::size_t kHelpers = 3;
  constexpr std::size_t kWindow = 2;
  std::atomic<std::size_t> started{0};
  std::atomic<std::size_t> taken{0};
  std::atomic<std::size_t> furthest_ahead{0};
  {
    OrderedWorkers<std::size_t> workers(kCount, kHelpers, kWindow, [&](std::size_t i) {
      const std::size_t ahead = ++started - taken.load();
      std::size_t seen = furthest_ahead.load();
      while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
      }
      return i;
    });
    for (std::size_t i = 0; i < kCount; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));  // a slow consumer
      ASSERT_EQ(workers.take(), i);
      ++taken;
    }
  }
  EXPECT_LE(furthest_ahead.load(), kWindow + 1);
  EXPECT_EQ(started.load(), kCount);
}

TEST(OrderedWorkers, AnExceptionSurfacesAtItsOwnIndex) {
  for (const std::size_t helpers : {0U, 2U}) {
    OrderedWorkers<int> workers(10, helpers, 2, [](std::size_t i) {
      if (i == 4 || i == 7) throw std::runtime_error("item " + std::to_string(i));
      return static_cast<int>(i);
    });
    for (int i = 0; i < 4; ++i) ASSERT_EQ(workers.take(), i);
    try {
      workers.take();
      ADD_FAILURE() << "item 4 did not throw";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 4");
    }
    EXPECT_EQ(workers.take(), 5);
  }
}

// Destroyed after two of many results, as when a check fails: the helpers
// stop after their current item instead of working through the rest.
TEST(OrderedWorkers, StoppingEarlyLeavesTheRestUndone) {
  std::atomic<std::size_t> done{0};
  {
    OrderedWorkers<std::size_t> workers(10'000, 2, 2, [&](std::size_t i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++done;
      return i;
    });
    EXPECT_EQ(workers.take(), 0U);
    EXPECT_EQ(workers.take(), 1U);
  }
  EXPECT_LT(done.load(), 10U);
}

}  // namespace
