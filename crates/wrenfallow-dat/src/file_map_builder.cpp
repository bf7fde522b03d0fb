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
// merged into the leaves' in one backward pass. Sorting
// never moves the entries through a second array either: a counting pass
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

void FileMapBuilder::add(const DatFileEntry& entry) {
  if (size_ == capacity_) grow();
  if (size_ == prepare_at_) prepare_pages();
  if (size_ != 0 && entries_[size_ - 1].id >= entry.id) ascending_ = false;
  entries_[size_++] = entry;
}

void FileMapBuilder::add_inner(const DatFileEntry& entry) { inner_.push_back({entry, size_ + inner_.size()}); }

// The fast path: with the entries strictly ascending, and the inner entries
// too once sorted, and no id in both, each inner entry goes where it belongs
// and the runs of entries between them move up, from the back, in place.
// Yields false, having changed nothing but the order of inner_, otherwise.
bool FileMapBuilder::merge_inner() {
  if (!ascending_) return false;
  const auto by_id = [](const Inner& a, const Inner& b) { return a.entry.id < b.entry.id; };
  std::ranges::sort(inner_, by_id);
  // Where each inner entry goes among the entries: found by galloping on from
  // the previous one's place, as a tree's separators are spread evenly.
  std::vector<std::size_t> places(inner_.size());
  std::size_t from = 0;
  for (std::size_t i = 0; i < inner_.size(); ++i) {
    const std::uint32_t id = inner_[i].entry.id;
    if (i > 0 && inner_[i - 1].entry.id == id) return false;
    std::size_t step = 1;
    std::size_t to = from;
    while (to < size_ && entries_[to].id < id) {
      from = to + 1;
      to = std::min(size_, to + step);
      step *= 2;
    }
    const auto* const found = std::lower_bound(entries_ + from, entries_ + to, id,
                                               [](const DatFileEntry& e, std::uint32_t key) { return e.id < key; });
    from = static_cast<std::size_t>(found - entries_);
    if (from < size_ && entries_[from].id == id) return false;
    places[i] = from;
  }
  while (capacity_ < size_ + inner_.size()) grow();
  std::size_t end = size_;
  for (std::size_t i = inner_.size(); i-- > 0;) {
    std::memmove(entries_ + places[i] + i + 1, entries_ + places[i], (end - places[i]) * sizeof(DatFileEntry));
    entries_[places[i] + i] = inner_[i].entry;
    end = places[i];
  }
  size_ += inner_.size();
  return true;
}

// Puts the inner entries back among the others, in the order all were added.
void FileMapBuilder::restore_walk_order() {
  std::ranges::sort(inner_, {}, &Inner::position);
  while (capacity_ < size_ + inner_.size()) grow();
  std::size_t kept = size_;
  std::size_t aside = inner_.size();
  for (std::size_t at = size_ + inner_.size(); at-- > 0;) {
    entries_[at] = aside > 0 && inner_[aside - 1].position == at ? inner_[--aside].entry : entries_[--kept];
  }
  size_ += inner_.size();
}

// Gives back the pages past the first `bytes` (a multiple of the page size,
// not 0); shrinking in place never moves the mapping, and splits a huge page
// the end falls into. When the kernel refuses, the larger mapping stays ours.
void FileMapBuilder::trim(std::size_t bytes) {
  if (bytes < mapped_bytes_ && ::mremap(entries_, mapped_bytes_, bytes, 0) != MAP_FAILED) mapped_bytes_ = bytes;
  capacity_ = mapped_bytes_ / sizeof(DatFileEntry);
}

FileMap FileMapBuilder::build() {
  std::size_t kept = 0;
  if (merge_inner()) {
    kept = size_;
  } else {
    restore_walk_order();
    if (size_ == 0) return {};  // any pages go with the builder
    // First the untouched rest of the last huge page goes, before the sort's
    // index is added to what is held.
    trim(round_to_pages(size_ * sizeof(DatFileEntry)));
    if (size_ <= std::numeric_limits<std::uint32_t>::max()) {
      sort_entries<std::uint32_t>(entries_, size_);
    } else {
      sort_entries<std::size_t>(entries_, size_);
    }
    // Of each run of one id, keep the last: the entry read last.
    for (std::size_t i = 0; i < size_; ++i) {
      if (i + 1 < size_ && entries_[i + 1].id == entries_[i].id) continue;
      entries_[kept++] = entries_[i];
    }
  }
  inner_ = {};
  if (kept == 0) return {};  // any pages go with the builder
  trim(round_to_pages(kept * sizeof(DatFileEntry)));
  FileMap map(entries_, kept, mapped_bytes_);
  entries_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  mapped_bytes_ = 0;
  return map;
}

}  // namespace wrenfallow::dat
