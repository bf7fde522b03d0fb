#include "file_map_builder.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Building the sorted directory. The walk's entries go into anonymous pages
// (advised for huge pages, since page faults cost more than the copying they
// back) that are reserved up front or grow with mremap, so no growth ever
// holds two copies. A sound tree needs no sort: its inner nodes' entries are
// placed between the subtrees they separate, so everything arrives in order.
// Sorting never moves the entries through a second array either: a counting pass
// spreads a 4-byte index per entry into buckets by the id's leading bits,
// each bucket is sorted by (id, index), and the permutation is then applied
// to the entries in place, cycle by cycle. The index lives in pages of its
// own as well, so that it too can be backed by huge pages.

namespace wrenfallow::dat {
namespace {

constexpr std::size_t kFirstMapping = std::size_t{64} << 10;
// Huge pages are asked for only for mappings of at least this size: a
// directory stops somewhere inside its last huge page, and below this size the
// untouched rest of that page would be a sizeable share of all it holds.
constexpr std::size_t kHugePagesFrom = std::size_t{16} << 20;

std::size_t page_size() {
  static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t round_to_pages(std::size_t bytes) {
  const std::size_t page = page_size();
  return (bytes + page - 1) / page * page;
}

void advise_huge_pages(void* start, std::size_t bytes) {
  // Only advice: where huge pages are not available, small pages serve.
  if (bytes >= kHugePagesFrom) (void)::madvise(start, bytes, MADV_HUGEPAGE);
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// In reserved pages, the rest is advised for huge pages once the entries fill
// this much: the untouched part of the last huge page then adds at most a
// fifth to what is held. Below it, small pages are taken a batch at a time
// (MADV_POPULATE_WRITE), one system call instead of a page fault per page: at
// least this much, at most an eighth of what is already held.
constexpr std::size_t kReservedHugePagesFrom = std::size_t{10} << 20;
// A reservation at least this large (a file that can hold a directory of that
// size) is advised for huge pages from its first byte. On virtual machines
// that shadow the page tables, every small page costs a trip to the
// hypervisor the first time it is touched, populated or not: 10 MiB of them
// cost more than writing 24 MiB into huge pages. The price is that a small
// directory in a large file holds up to one huge page more than it keeps
// until it is built.
constexpr std::size_t kHugePagesFirstFrom = std::size_t{16} << 20;
constexpr std::size_t kFirstBatch = std::size_t{16} << 10;

// Address space for `bytes` (a multiple of the huge page size) aligned to a
// huge page, memory taken only where touched. Yields nullptr when the address
// space cannot be had (a limit on it, say): growing as entries arrive may
// still succeed.
void* reserve_pages(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* const start = static_cast<std::uint8_t*>(mapped);
  void* aligned = mapped;
  std::size_t space = bytes + kHugePage;
  (void)std::align(kHugePage, bytes, aligned, space);  // cannot fail: a huge page's worth of slack
  const auto head = static_cast<std::size_t>(static_cast<std::uint8_t*>(aligned) - start);
  // Unmapping parts of a mapping we own cannot fail.
  if (head != 0) (void)::munmap(start, head);
  (void)::munmap(start + head + bytes, kHugePage - head);
  return start + head;
}

// Fresh anonymous pages of `bytes` (a multiple of the page size), advised for
// huge pages. Throws std::bad_alloc when none can be mapped.
void* map_pages(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  advise_huge_pages(mapped, bytes);
  return mapped;
}

// An array of `count` values of T in pages of its own, left as the kernel gives
// them (zero): large, short-lived, and written before it is read.
template <class T>
class PageArray {
 public:
  explicit PageArray(std::size_t count)
      : bytes_(round_to_pages(std::max<std::size_t>(count, 1) * sizeof(T))),
        data_(static_cast<T*>(map_pages(bytes_))) {}
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;
  ~PageArray() { (void)::munmap(data_, bytes_); }  // cannot fail for a mapping we own

  T& operator[](std::size_t i) noexcept { return data_[i]; }
  T* data() noexcept { return data_; }

 private:
  std::size_t bytes_;
  T* data_;
};

// Sorts `entries` by id, stably, through an index of type Index.
template <class Index>
void sort_entries(DatFileEntry* entries, std::size_t count) {
  std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min(low, entries[i].id);
    high = std::max(high, entries[i].id);
  }
  // About sixteen entries per bucket, at most 2^16 buckets, spread over the
  // ids present.
  const int bucket_bits = std::min(16, static_cast<int>(std::bit_width(count / 16)));
  const int span_bits = static_cast<int>(std::bit_width(high - low));
  const int shift = std::max(0, span_bits - bucket_bits);
  const auto bucket_of = [&](const DatFileEntry& entry) {
    return static_cast<std::size_t>((std::uint64_t{entry.id} - low) >> shift);
  };

  // ends[b] counts bucket b, then becomes its start, and once the indices are
  // placed, its end (the next bucket's start).
  std::vector<Index> ends(std::size_t{1} << bucket_bits, 0);
  for (std::size_t i = 0; i < count; ++i) ++ends[bucket_of(entries[i])];
  Index start = 0;
  for (Index& end : ends) start += std::exchange(end, start);

  PageArray<Index> order(count);
  for (std::size_t i = 0; i < count; ++i) order[ends[bucket_of(entries[i])]++] = static_cast<Index>(i);
  // Within a bucket the indices are ascending, so (id, index) is the stable
  // order; a bucket of the walk's usual nearly sorted ids is nearly sorted.
  const auto before = [entries](Index a, Index b) {
    return entries[a].id < entries[b].id || (entries[a].id == entries[b].id && a < b);
  };
  Index bucket_start = 0;
  for (const Index bucket_end : ends) {
    if (bucket_end - bucket_start > 1) std::sort(order.data() + bucket_start, order.data() + bucket_end, before);
    bucket_start = bucket_end;
  }

  // Entry `order[k]` goes to position k. Each cycle is followed once; a done
  // position is marked by pointing at itself.
  for (std::size_t start = 0; start < count; ++start) {
    if (order[start] == start) continue;
    const DatFileEntry first = entries[start];
    std::size_t at = start;
    for (;;) {
      const std::size_t from = order[at];
      order[at] = static_cast<Index>(at);
      if (from == start) {
        entries[at] = first;
        break;
      }
      entries[at] = entries[from];
      at = from;
    }
  }
}

}  // namespace

FileMapBuilder::FileMapBuilder(std::size_t most_entries) { reserve(most_entries); }

void FileMapBuilder::reserve(std::size_t count) {
  if (count > (std::numeric_limits<std::size_t>::max() - 2 * kHugePage) / sizeof(DatFileEntry)) return;
  const std::size_t bytes = (std::max<std::size_t>(count, 1) * sizeof(DatFileEntry) + kHugePage - 1) / kHugePage * kHugePage;
  void* const reserved = reserve_pages(bytes);
  if (reserved == nullptr) return;
  entries_ = static_cast<DatFileEntry*>(reserved);
  mapped_bytes_ = bytes;
  capacity_ = bytes / sizeof(DatFileEntry);
  if (bytes >= kHugePagesFirstFrom) {
    // Only advice: where it is refused, page faults serve.
    (void)::madvise(reserved, bytes, MADV_HUGEPAGE);
    return;
  }
  prepare_at_ = 0;
}

void FileMapBuilder::prepare_pages() {
  // The mapping as bytes: advice is given by byte ranges, not by entries.
  void* const mapping = entries_;
  auto* const start = static_cast<std::uint8_t*>(mapping);
  // Only advice: where it is refused (an older kernel), page faults serve.
  if (prepared_bytes_ >= kReservedHugePagesFrom) {
    (void)::madvise(start + prepared_bytes_, mapped_bytes_ - prepared_bytes_, MADV_HUGEPAGE);
    prepare_at_ = kNever;
    return;
  }
  const std::size_t batch = std::min({std::max(kFirstBatch, round_to_pages(prepared_bytes_ / 8)),
                                      kReservedHugePagesFrom - prepared_bytes_, mapped_bytes_ - prepared_bytes_});
  (void)::madvise(start + prepared_bytes_, batch, MADV_POPULATE_WRITE);
  prepared_bytes_ += batch;
  // The next batch when an entry would reach past this one.
  prepare_at_ = prepared_bytes_ < mapped_bytes_ ? prepared_bytes_ / sizeof(DatFileEntry) : kNever;
}

FileMapBuilder::~FileMapBuilder() {
  if (mapped_bytes_ != 0) (void)::munmap(entries_, mapped_bytes_);  // cannot fail for a mapping we own
}

void FileMapBuilder::grow() {
  const std::size_t bytes = mapped_bytes_ == 0 ? kFirstMapping : mapped_bytes_ * 2;
  void* mapped = nullptr;
  if (mapped_bytes_ == 0) {
    mapped = map_pages(bytes);
  } else {
    mapped = ::mremap(entries_, mapped_bytes_, bytes, MREMAP_MAYMOVE);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    prepare_at_ = kNever;
    advise_huge_pages(mapped, bytes);
  }
  entries_ = static_cast<DatFileEntry*>(mapped);
  mapped_bytes_ = bytes;
  capacity_ = bytes / sizeof(DatFileEntry);
}

DatFileEntry* FileMapBuilder::make_room(std::size_t count) {
  while (capacity_ - size_ < count) grow();
  while (prepare_at_ != kNever && size_ + count > prepare_at_) prepare_pages();
  return entries_ + size_;
}

void FileMapBuilder::placed(std::size_t count) noexcept {
  for (std::size_t i = size_ == 0 ? 1 : size_; i < size_ + count; ++i) {
    if (entries_[i - 1].id >= entries_[i].id) ascending_ = false;
  }
  size_ += count;
}

void FileMapBuilder::add(const DatFileEntry& entry) {
  add_many(1, [&entry](DatFileEntry* room) { *room = entry; });
}

void FileMapBuilder::hold(std::span<const DatFileEntry> entries) {
  // Reversed, so that the back is the next to place.
  for (std::size_t i = entries.size(); i-- > 0;) held_.push_back({entries[i], walked_ + i});
  walked_ += entries.size();
}

void FileMapBuilder::place_held() {
  if (held_.empty()) return;
  const Inner next = held_.back();
  *make_room(1) = next.entry;
  held_.pop_back();
  placed_held_.push_back({size_, next.position});
  placed(1);
}

// Puts the held entries back among the others, in the walk's order: they
// leave their places (the others keep their order, which is the walk's),
// then each goes back in at its position in the walk.
void FileMapBuilder::restore_walk_order() {
  std::vector<Inner> inner;
  inner.reserve(placed_held_.size());
  std::size_t kept = 0;
  std::size_t next = 0;
  for (std::size_t at = 0; at < size_; ++at) {
    if (next < placed_held_.size() && placed_held_[next].at == at) {
      inner.push_back({entries_[at], placed_held_[next++].position});
    } else {
      entries_[kept++] = entries_[at];
    }
  }
  std::ranges::sort(inner, {}, &Inner::position);
  std::size_t aside = inner.size();
  for (std::size_t at = size_; at-- > 0;) {
    entries_[at] = aside > 0 && inner[aside - 1].position == at ? inner[--aside].entry : entries_[--kept];
  }
}

// Gives back the pages past the first `bytes` (a multiple of the page size,
// not 0); shrinking in place never moves the mapping, and splits a huge page
// the end falls into. When the kernel refuses, the larger mapping stays ours.
void FileMapBuilder::trim(std::size_t bytes) {
  if (bytes < mapped_bytes_ && ::mremap(entries_, mapped_bytes_, bytes, 0) != MAP_FAILED) mapped_bytes_ = bytes;
  capacity_ = mapped_bytes_ / sizeof(DatFileEntry);
}

FileMap FileMapBuilder::build() {
  while (!held_.empty()) place_held();
  std::size_t kept = size_;
  if (!ascending_) {
    restore_walk_order();
    // First the untouched rest of the last huge page goes, before the sort's
    // index is added to what is held.
    trim(round_to_pages(size_ * sizeof(DatFileEntry)));
    if (size_ <= std::numeric_limits<std::uint32_t>::max()) {
      sort_entries<std::uint32_t>(entries_, size_);
    } else {
      sort_entries<std::size_t>(entries_, size_);
    }
    // Of each run of one id, keep the last: the entry read last.
    kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (i + 1 < size_ && entries_[i + 1].id == entries_[i].id) continue;
      entries_[kept++] = entries_[i];
    }
  }
  placed_held_ = {};
  if (kept == 0) return {};  // any pages go with the builder
  trim(round_to_pages(kept * sizeof(DatFileEntry)));
  FileMap map(entries_, kept, mapped_bytes_);
  entries_ = nullptr;
  size_ = 0;
  walked_ = 0;
  ascending_ = true;
  capacity_ = 0;
  mapped_bytes_ = 0;
  return map;
}

}  // namespace wrenfallow::dat
