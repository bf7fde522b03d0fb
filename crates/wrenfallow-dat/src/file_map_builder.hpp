#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrenfallow/dat/file_map.hpp"

namespace wrenfallow::dat {

// Collects a directory's entries in the order the walk reads them, then turns
// them into a FileMap. The entries live in anonymous pages that grow by
// remapping, never by copying, and the finished map keeps those same pages.
// A sound tree read in pre-order gives its leaves' entries in ascending order
// and its inner nodes' entries (few) in between: those are kept aside, and
// when everything is ascending and no id repeats, the map is the leaves'
// entries with the others merged in, without sorting. Otherwise the walk's
// order is restored and sorted, holding a 4-byte index per entry meanwhile.
// Move-only; an abandoned builder releases its pages.
class FileMapBuilder {
 public:
  FileMapBuilder() noexcept = default;
  // A builder whose pages are reserved up front for `most_entries` (address
  // space only; memory is taken as entries arrive), so that they never move
  // and, once the entries are many, are backed by huge pages. More entries still fit;
  // without the address space it starts empty, as a default builder does.
  explicit FileMapBuilder(std::size_t most_entries);
  FileMapBuilder(const FileMapBuilder&) = delete;
  FileMapBuilder& operator=(const FileMapBuilder&) = delete;
  ~FileMapBuilder();

  // Appends `entry` after those added before. Throws std::bad_alloc when no
  // more pages can be mapped.
  void add(const DatFileEntry& entry);
  // The same for an entry of an inner node: kept aside, for speed only; the
  // map built is the same whichever of the two an entry is added with.
  void add_inner(const DatFileEntry& entry);

  // The entries sorted by id (a stable sort, so entries with one id stay in
  // the order added), of which only the one added last for each id is kept.
  // Leaves the builder empty. Throws std::bad_alloc when the sort's index
  // cannot be mapped.
  FileMap build();

 private:
  struct Inner {
    DatFileEntry entry;
    std::size_t position = 0;  // in the order of all entries added
  };

  void grow();
  void prepare_pages();
  void reserve(std::size_t count);
  void trim(std::size_t bytes);
  bool merge_inner();
  void restore_walk_order();

  DatFileEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  bool ascending_ = true;  // entries_ strictly ascending by id
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  // In reserved pages: the entry count at which the next pages are prepared,
  // and the bytes prepared so far.
  std::size_t prepare_at_ = kNever;
  std::size_t prepared_bytes_ = 0;
  std::vector<Inner> inner_;
  std::size_t capacity_ = 0;  // entries the mapped pages hold
  std::size_t mapped_bytes_ = 0;
};

}  // namespace wrenfallow::dat
