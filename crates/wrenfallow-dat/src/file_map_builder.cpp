#include "file_map_builder.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

// Building the sorted directory. The walk's entries go into anonymous pages
// (advised for huge pages, since page faults cost more than the copying they
// back) that grow with mremap, so no growth ever holds two copies. Sorting
// never moves the entries through a second array either: a counting pass
// spreads a 4-byte index per entry into buckets by the id's leading bits,
// each bucket is sorted by (id, index), and the permutation is then applied
// to the entries in place, cycle by cycle.

namespace wrenfallow::dat {
namespace {

constexpr std::size_t kFirstMapping = std::size_t{64} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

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
  if (bytes >= kHugePage) (void)::madvise(start, bytes, MADV_HUGEPAGE);
}

// Sorts `entries` by id, stably, through an index of type Index.
template <class Index>
void sort_entries(DatFileEntry* entries, std::size_t count) {
  std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min(low, entries[i].id);
    high = std::max(high, entries[i].id);
  }
  // About four entries per bucket, at most 2^16 buckets, spread over the ids
  // present.
  const int bucket_bits = std::min(16, static_cast<int>(std::bit_width(count / 4)));
  const int span_bits = static_cast<int>(std::bit_width(high - low));
  const int shift = std::max(0, span_bits - bucket_bits);
  const auto bucket_of = [&](const DatFileEntry& entry) {
    return static_cast<std::size_t>((std::uint64_t{entry.id} - low) >> shift);
  };

  std::vector<Index> starts((std::size_t{1} << bucket_bits) + 1, 0);
  for (std::size_t i = 0; i < count; ++i) ++starts[bucket_of(entries[i]) + 1];
  for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];

  std::vector<Index> order(count);
  {
    std::vector<Index> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < count; ++i) order[next[bucket_of(entries[i])]++] = static_cast<Index>(i);
  }
  // Within a bucket the indices are ascending, so (id, index) is the stable
  // order; a bucket of the walk's usual nearly sorted ids is nearly sorted.
  const auto before = [entries](Index a, Index b) {
    return entries[a].id < entries[b].id || (entries[a].id == entries[b].id && a < b);
  };
  for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
    if (starts[b + 1] - starts[b] > 1) std::sort(order.begin() + starts[b], order.begin() + starts[b + 1], before);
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

FileMapBuilder::~FileMapBuilder() {
  if (mapped_bytes_ != 0) (void)::munmap(entries_, mapped_bytes_);  // cannot fail for a mapping we own
}

void FileMapBuilder::grow() {
  const std::size_t bytes = mapped_bytes_ == 0 ? kFirstMapping : mapped_bytes_ * 2;
  void* mapped = mapped_bytes_ == 0
                     ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                     : ::mremap(entries_, mapped_bytes_, bytes, MREMAP_MAYMOVE);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  advise_huge_pages(mapped, bytes);
  entries_ = static_cast<DatFileEntry*>(mapped);
  mapped_bytes_ = bytes;
  capacity_ = bytes / sizeof(DatFileEntry);
}

void FileMapBuilder::add(const DatFileEntry& entry) {
  if (size_ == capacity_) grow();
  entries_[size_++] = entry;
}

FileMap FileMapBuilder::build() {
  if (size_ <= std::numeric_limits<std::uint32_t>::max()) {
    sort_entries<std::uint32_t>(entries_, size_);
  } else {
    sort_entries<std::size_t>(entries_, size_);
  }
  // Of each run of one id, keep the last: the entry read last.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (i + 1 < size_ && entries_[i + 1].id == entries_[i].id) continue;
    entries_[kept++] = entries_[i];
  }
  // Give back the pages past the kept entries; shrinking in place cannot move.
  std::size_t bytes = round_to_pages(kept * sizeof(DatFileEntry));
  if (bytes == 0) {
    if (mapped_bytes_ != 0) (void)::munmap(entries_, mapped_bytes_);
    entries_ = nullptr;
  } else if (bytes < mapped_bytes_ && ::mremap(entries_, mapped_bytes_, bytes, 0) == MAP_FAILED) {
    bytes = mapped_bytes_;  // keep the larger mapping; it is still ours
  }
  FileMap map(entries_, kept, bytes);
  entries_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  mapped_bytes_ = 0;
  return map;
}

}  // namespace wrenfallow::dat
