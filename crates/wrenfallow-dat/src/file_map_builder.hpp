#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "wrenfallow/dat/file_map.hpp"

namespace wrenfallow::dat {

// Collects a directory's entries as the walk reads them, then turns them into
// a FileMap. The entries live in anonymous pages that grow by remapping, never
// by copying, and the finished map keeps those same pages. The walk reads a
// tree in pre-order, but an inner node's entries may be held back and placed
// later, between the subtrees they separate: a sound tree then arrives in
// ascending order and the map is the entries as placed, with no sort and no
// move. What is built never depends on where entries are placed, only on the
// order they were added or held in (the walk's order): of repeated ids the
// one the walk read last stays. When the entries are not strictly ascending,
// the walk's order is restored and sorted, holding a 4-byte index per entry
// meanwhile. Move-only; an abandoned builder releases its pages.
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

  // Places `entry` after those placed so far; it is the walk's next entry.
  // Throws std::bad_alloc when no more pages can be mapped.
  void add(const DatFileEntry& entry);
  // The same for the walk's next `count` entries, which `fill` writes (it is
  // given a DatFileEntry* to `count` entries' room).
  template <class Fill>
  void add_many(std::size_t count, Fill&& fill) {
    DatFileEntry* const room = make_room(count);
    std::forward<Fill>(fill)(room);
    placed(count);
    walked_ += count;
  }
  // Takes an inner node's entries, the walk's next ones, without placing
  // them: place_held places them one at a time, in order. Holds nest:
  // place_held takes from the entries held last that are not all placed yet.
  void hold(std::span<const DatFileEntry> entries);
  // Places the next held entry after those placed so far; does nothing when
  // none is held. Throws std::bad_alloc as add does.
  void place_held();

  // The entries sorted by id, of which only the one the walk read last is
  // kept for each id; entries still held are placed first. Leaves the
  // builder empty. Throws std::bad_alloc when the sort's index cannot be
  // mapped.
  FileMap build();

 private:
  struct Inner {
    DatFileEntry entry;
    std::size_t position = 0;  // in the walk's order
  };
  // Where a held entry was placed, and its position in the walk's order.
  struct Placed {
    std::size_t at;
    std::size_t position;
  };

  DatFileEntry* make_room(std::size_t count);
  void placed(std::size_t count) noexcept;
  void grow();
  void prepare_pages();
  void reserve(std::size_t count);
  void trim(std::size_t bytes);
  void restore_walk_order();

  DatFileEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t walked_ = 0;  // entries added or held so far
  bool ascending_ = true;   // entries_ strictly ascending by id
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  // In reserved pages: the entry count at which the next pages are prepared,
  // and the bytes prepared so far.
  std::size_t prepare_at_ = kNever;
  std::size_t prepared_bytes_ = 0;
  std::vector<Inner> held_;  // the next to place last
  std::vector<Placed> placed_held_;
  std::size_t capacity_ = 0;  // entries the mapped pages hold
  std::size_t mapped_bytes_ = 0;
};

}  // namespace wrenfallow::dat
