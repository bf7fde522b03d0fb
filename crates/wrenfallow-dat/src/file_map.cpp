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
  FileMap taken(std::move(other));
  std::swap(entries_, taken.entries_);
  std::swap(size_, taken.size_);
  std::swap(mapped_bytes_, taken.mapped_bytes_);
  return *this;
}

FileMap::~FileMap() {
  if (mapped_bytes_ != 0) (void)::munmap(entries_, mapped_bytes_);  // cannot fail for a mapping we own
}

FileMap::const_iterator FileMap::find(std::uint32_t id) const noexcept {
  const DatFileEntry* const first = entries_;
  const DatFileEntry* const last = entries_ + size_;
  const DatFileEntry* const found =
      std::lower_bound(first, last, id, [](const DatFileEntry& entry, std::uint32_t key) { return entry.id < key; });
  return const_iterator(found != last && found->id == id ? found : last);
}

const DatFileEntry& FileMap::at(std::uint32_t id) const {
  const const_iterator found = find(id);
  if (found == end()) throw std::out_of_range("FileMap::at: no entry with this id");
  return found.entry();
}

}  // namespace wrenfallow::dat
