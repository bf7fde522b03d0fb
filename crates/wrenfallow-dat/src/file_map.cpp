/*
 * FileMap owns a run of DatFileEntry records held in pages it maps itself, and unmaps them when it
 * is destroyed. Moving hands those pages to the new owner and leaves the source empty. Lookups
 * binary-search by id, so the entries must ascend by id.
 */
#include <sys/mman.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "wrenfallow/dat/file_map.hpp"

namespace wrenfallow::dat {

FileMap::FileMap(FileMap&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_bytes_(std::exchange(other.mapped_bytes_, 0)) {}

FileMap& FileMap::operator=(FileMap&& other) noexcept {
  // Moving `other` into a temporary empties it first; the swaps then hand this map's old pages to
  // `taken`, which unmaps them on return. A self-move gets its own contents back from `taken`, so
  // it keeps them.
  FileMap taken(std::move(other));
  std::swap(entries_, taken.entries_);
  std::swap(size_, taken.size_);
  std::swap(mapped_bytes_, taken.mapped_bytes_);
  return *this;
}

// A zero byte count marks an empty or moved-from map, which owns no pages.
FileMap::~FileMap() {
  if (mapped_bytes_ != 0) (void)::munmap(entries_, mapped_bytes_);  // cannot fail for a mapping we own
}

FileMap::const_iterator FileMap::lower_bound(std::uint32_t id) const noexcept {
  return const_iterator(std::lower_bound(entries_, entries_ + size_, id, [](const DatFileEntry& entry, std::uint32_t key) {
    return entry.id < key;
  }));
}

FileMap::const_iterator FileMap::find(std::uint32_t id) const noexcept {
  const const_iterator found = lower_bound(id);
  // lower_bound stops at the first id not below `id`, so a match exists only if that entry's id is
  // equal.
  return found != end() && found->first == id ? found : end();
}

const DatFileEntry& FileMap::at(std::uint32_t id) const {
  const const_iterator found = find(id);
  // Unlike find, a missing id is an error here rather than end().
  if (found == end()) throw std::out_of_range("FileMap::at: no entry with this id");
  return found.entry();
}

}  // namespace wrenfallow::dat
