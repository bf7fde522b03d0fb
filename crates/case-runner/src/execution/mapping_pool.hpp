#pragma once

#include <cstddef>
#include <limits>
#include <mutex>
#include <utility>

namespace case_runner::detail {

// Anonymous read-write mappings of one size, made on demand and handed from
// one user to the next instead of being unmapped: a thread stack taken from
// here keeps the pages earlier threads touched, so a short-lived thread
// costs no mapping, unmapping or page faults of its own. Each mapping can
// have an inaccessible guard area right below its usable bytes, so that
// running off the low end of a stack faults. The pool never allocates: the
// mappings given back are chained through their own top bytes, which a stack
// uses first anyway. Thread-safe.
class MappingPool {
 public:
  struct Options {
    // The top bytes of a new mapping (at most all its usable bytes) made
    // resident when it is made: one system call for all of them costs far
    // less than a page fault for each (about a tenth, on virtual machines),
    // and a thread stack's top pages (its thread block, its first frames)
    // are always touched.
    std::size_t resident_top = 0;
    // How many mappings given back are kept for reuse; one given back beyond
    // that is unmapped.
    std::size_t max_spares = std::numeric_limits<std::size_t>::max();
  };

  // Mappings of `usable_size` bytes above `guard_size` bytes of guard, all
  // rounded up to whole pages.
  MappingPool(std::size_t usable_size, std::size_t guard_size, Options options) noexcept;
  MappingPool(std::size_t usable_size, std::size_t guard_size) noexcept
      : MappingPool(usable_size, guard_size, Options{}) {}
  // Unmaps the mappings given back; those still taken stay mapped.
  ~MappingPool();
  MappingPool(const MappingPool&) = delete;
  MappingPool& operator=(const MappingPool&) = delete;

  // The lowest usable address of a mapping, or null when the system has no
  // memory for a new one.
  void* take() noexcept;
  // Returns a mapping from take() for the next user, who gets it first.
  void give_back(void* usable) noexcept;

  std::size_t usable_size() const noexcept { return usable_size_; }
  std::size_t guard_size() const noexcept { return guard_size_; }
  std::size_t resident_top() const noexcept { return resident_top_; }

 private:
  void*& link_of(void* usable) const noexcept;
  void unmap(void* usable) const noexcept;

  std::size_t usable_size_;
  std::size_t guard_size_;
  std::size_t resident_top_;
  std::size_t max_spares_;
  std::mutex mutex_;
  void* spare_ = nullptr;  // the last mapping given back, linked to the one before
  std::size_t spares_ = 0;
};

// A mapping taken from a pool: given back when the holder is done with it,
// unless it was left to a thread that may still be running on it. Move-only.
class PooledMapping {
 public:
  PooledMapping() = default;
  PooledMapping(MappingPool& pool, void* usable) noexcept : pool_(&pool), usable_(usable) {}
  PooledMapping(PooledMapping&& other) noexcept
      : pool_(std::exchange(other.pool_, nullptr)), usable_(std::exchange(other.usable_, nullptr)) {}
  PooledMapping& operator=(PooledMapping&& other) noexcept;
  PooledMapping(const PooledMapping&) = delete;
  PooledMapping& operator=(const PooledMapping&) = delete;
  ~PooledMapping() { give_back(); }

  void* usable() const noexcept { return usable_; }
  // Gives the mapping back to its pool now.
  void give_back() noexcept;
  // Lets go of the mapping without giving it back: it stays mapped for good.
  void abandon() noexcept { pool_ = nullptr; }

 private:
  MappingPool* pool_ = nullptr;
  void* usable_ = nullptr;
};

}  // namespace case_runner::detail
