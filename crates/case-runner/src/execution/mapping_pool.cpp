/*
 * Keeps fixed-size memory mappings, each with inaccessible guard pages below a usable area, and
 * recycles them. give_back pushes a mapping onto a singly linked spare list stored inside the
 * spares themselves, up to max_spares_; take pops from that list or maps a new one. The mutex
 * covers only the list, so mmap and munmap run unlocked. PooledMapping is a move-only handle that
 * returns its mapping to its pool.
 */
#include "execution/mapping_pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace case_runner::detail {
namespace {

std::size_t round_up_to_page(std::size_t size) noexcept {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return size;
  const auto p = static_cast<std::size_t>(page);
  // With 4096-byte pages, 5000 becomes 8192; a sum that wraps near the top of size_t leaves the
  // size unrounded.
  const std::size_t rounded = (size + p - 1) / p * p;
  return rounded < size ? size : rounded;
}

// Makes [low, low + size) resident and writable without a fault per page.
// Best effort: a system without the request (before Linux 5.14) leaves the
// pages to be faulted in as they are touched.
void make_resident(void* low, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (size > 0) (void)madvise(low, size, MADV_POPULATE_WRITE);
#else
  (void)low;
  (void)size;
#endif
}

}  // namespace

// resident_top_ is clamped to usable_size_, so make_resident stays inside the usable area.
MappingPool::MappingPool(std::size_t usable_size, std::size_t guard_size, Options options) noexcept
    : usable_size_(round_up_to_page(usable_size)),
      guard_size_(round_up_to_page(guard_size)),
      resident_top_(std::min(round_up_to_page(options.resident_top), usable_size_)),
      max_spares_(options.max_spares) {}

MappingPool::~MappingPool() {
  while (spare_ != nullptr) unmap(std::exchange(spare_, link_of(spare_)));
}

void MappingPool::unmap(void* usable) const noexcept {
  munmap(static_cast<char*>(usable) - guard_size_, guard_size_ + usable_size_);
}

// The link takes the last pointer-sized bytes of the spare's usable area, so the list needs no
// allocation of its own.
void*& MappingPool::link_of(void* usable) const noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the link lives in the spare mapping itself
  return *reinterpret_cast<void**>(static_cast<char*>(usable) + usable_size_ - sizeof(void*));
}

void* MappingPool::take() noexcept {
  {
    const std::lock_guard lock(mutex_);
    if (spare_ != nullptr) {
      --spares_;
      // Pops the head; its link becomes the new head.
      return std::exchange(spare_, link_of(spare_));
    }
  }
  const std::size_t total = guard_size_ + usable_size_;
  // The sum wrapped around: no mapping of that size can be made.
  if (total < usable_size_) return nullptr;
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Without the guard, the whole mapping is unmapped and take reports failure with null.
  if (guard_size_ > 0 && mprotect(memory, guard_size_, PROT_NONE) != 0) {
    munmap(memory, total);
    return nullptr;
  }
  char* usable = static_cast<char*>(memory) + guard_size_;
  // Only the top resident_top_ bytes are populated, below the highest address of the usable area.
  make_resident(usable + usable_size_ - resident_top_, resident_top_);
  return usable;
}

void MappingPool::give_back(void* usable) noexcept {
  {
    const std::lock_guard lock(mutex_);
    // Beyond max_spares_ the mapping is unmapped, outside the lock.
    if (spares_ < max_spares_) {
      ++spares_;
      link_of(usable) = std::exchange(spare_, usable);
      return;
    }
  }
  unmap(usable);
}

PooledMapping& PooledMapping::operator=(PooledMapping&& other) noexcept {
  if (this != &other) {
    // The self check keeps it from giving back the mapping it would then take.
    give_back();
    pool_ = std::exchange(other.pool_, nullptr);
    usable_ = std::exchange(other.usable_, nullptr);
  }
  return *this;
}

void PooledMapping::give_back() noexcept {
  // An empty handle returns nothing; clearing both makes a second call do nothing.
  if (pool_ != nullptr && usable_ != nullptr) pool_->give_back(usable_);
  pool_ = nullptr;
  usable_ = nullptr;
}

}  // namespace case_runner::detail
