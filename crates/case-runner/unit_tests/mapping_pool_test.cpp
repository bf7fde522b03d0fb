// The pool of mappings that case threads and alternate signal stacks come
// from: what is given back is handed out again, guards stay inaccessible, and
// a mapping left to a running thread never returns.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "execution/mapping_pool.hpp"

namespace case_runner::detail {
namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// The permissions ("rw-p", "---p", ...) of the mapping holding `address`, as
// the system lists them; empty when nothing is mapped there.
std::string permissions_at(const void* address) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): addresses compare as numbers
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
    char dash = 0;
    std::string perms;
    fields >> std::hex >> low >> dash >> high >> perms;
    if (at >= low && at < high) return perms;
  }
  return {};
}

TEST(MappingPool, SizesAreWholePages) {
  const MappingPool pool(kPage + 1, 1);
  EXPECT_EQ(pool.usable_size(), 2 * kPage);
  EXPECT_EQ(pool.guard_size(), kPage);
}

TEST(MappingPool, UsableBytesAreWritableAndTheGuardBelowIsNot) {
  MappingPool pool(4 * kPage, kPage);
  auto* usable = static_cast<char*>(pool.take());
  ASSERT_NE(usable, nullptr);
  std::memset(usable, 0xA5, pool.usable_size());
  EXPECT_EQ(permissions_at(usable), "rw-p");
  EXPECT_EQ(permissions_at(usable + pool.usable_size() - 1), "rw-p");
  EXPECT_EQ(permissions_at(usable - 1), "---p");
  EXPECT_EQ(permissions_at(usable - kPage), "---p");
  pool.give_back(usable);
}

TEST(MappingPool, MappingsGivenBackAreHandedOutAgainLastFirst) {
  MappingPool pool(2 * kPage, kPage);
  void* first = pool.take();
  void* second = pool.take();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  pool.give_back(first);
  pool.give_back(second);
  EXPECT_EQ(pool.take(), second);
  EXPECT_EQ(pool.take(), first);
  void* fresh = pool.take();
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  for (void* usable : {first, second, fresh}) pool.give_back(usable);
}

TEST(MappingPool, PooledMappingReturnsItsMappingUnlessAbandoned) {
  MappingPool pool(kPage, kPage);
  void* kept = nullptr;
  {
    PooledMapping held(pool, pool.take());
    kept = held.usable();
    ASSERT_NE(kept, nullptr);
    PooledMapping moved = std::move(held);  // one owner gives it back, once
    EXPECT_EQ(moved.usable(), kept);
  }
  void* abandoned = nullptr;
  {
    PooledMapping held(pool, pool.take());
    abandoned = held.usable();
    EXPECT_EQ(abandoned, kept);
    held.abandon();
  }
  // Still mapped for whoever runs on it, and never handed out again.
  EXPECT_EQ(permissions_at(abandoned), "rw-p");
  void* next = pool.take();
  EXPECT_NE(next, abandoned);
  pool.give_back(next);
}

// Which of the `pages` pages from `low` are resident, as the system reports.
std::vector<bool> resident_pages(void* low, std::size_t pages) {
  std::vector<unsigned char> flags(pages);
  if (mincore(low, pages * kPage, flags.data()) != 0) return {};
  std::vector<bool> resident;
  resident.reserve(pages);
  for (unsigned char f : flags) resident.push_back((f & 1) != 0);
  return resident;
}

TEST(MappingPool, NewMappingsHaveTheirTopBytesResidentAndNoMore) {
  struct Row {
    std::size_t usable_pages;
    std::size_t resident_top;
    std::size_t resident_pages;
  } rows[] = {{8, 0, 0}, {8, 1, 1}, {8, 3 * kPage, 3}, {8, 3 * kPage + 1, 4}, {2, 5 * kPage, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.usable_pages << " pages, top " << row.resident_top);
    MappingPool pool(row.usable_pages * kPage, kPage, {.resident_top = row.resident_top});
    void* usable = pool.take();
    ASSERT_NE(usable, nullptr);
    std::vector<bool> expected(row.usable_pages, false);
    for (std::size_t i = row.usable_pages - row.resident_pages; i < row.usable_pages; ++i) expected[i] = true;
    EXPECT_EQ(resident_pages(usable, row.usable_pages), expected);
    pool.give_back(usable);
  }
}

TEST(MappingPool, KeepsAtMostItsSparesAndUnmapsTheRest) {
  MappingPool pool(kPage, kPage, {.max_spares = 2});
  void* taken[4] = {};
  for (void*& t : taken) {
    t = pool.take();
    ASSERT_NE(t, nullptr);
  }
  for (void* t : taken) pool.give_back(t);
  // The first two came back as spares; the last two found the pool full.
  EXPECT_EQ(permissions_at(taken[0]), "rw-p");
  EXPECT_EQ(permissions_at(taken[1]), "rw-p");
  EXPECT_EQ(permissions_at(taken[2]), "");
  EXPECT_EQ(permissions_at(taken[3]), "");
  EXPECT_EQ(pool.take(), taken[1]);
  EXPECT_EQ(pool.take(), taken[0]);
  // Taking spares makes room again.
  pool.give_back(taken[0]);
  pool.give_back(taken[1]);
  EXPECT_EQ(permissions_at(taken[1]), "rw-p");
}

}  // namespace
}  // namespace case_runner::detail
