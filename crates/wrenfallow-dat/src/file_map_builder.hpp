#pragma once

#include <cstddef>

#include "wrenfallow/dat/file_map.hpp"

namespace wrenfallow::dat {

// Collects a directory's entries in the order the walk reads them, then turns
// them into a FileMap. The entries live in anonymous pages that grow by
// remapping, never by copying, and the finished map keeps those same pages:
// opening holds the entries once plus a 4-byte index per entry while sorting.
// Move-only; an abandoned builder releases its pages.
class FileMapBuilder {
 public:
  FileMapBuilder() noexcept = default;
  FileMapBuilder(const FileMapBuilder&) = delete;
  FileMapBuilder& operator=(const FileMapBuilder&) = delete;
  ~FileMapBuilder();

  // Appends `entry` after those added before. Throws std::bad_alloc when no
  // more pages can be mapped.
  void add(const DatFileEntry& entry);

  // The entries sorted by id (a stable sort, so entries with one id stay in
  // the order added), of which only the one added last for each id is kept.
  // Leaves the builder empty. Throws std::bad_alloc when the sort's index
  // cannot be mapped.
  FileMap build();

 private:
  void grow();
  void trim(std::size_t bytes);

  DatFileEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // entries the mapped pages hold
  std::size_t mapped_bytes_ = 0;
};

}  // namespace wrenfallow::dat
