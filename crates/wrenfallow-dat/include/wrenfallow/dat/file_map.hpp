#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace wrenfallow::dat {

// One directory entry: where an entry's block chain starts and how many bytes
// it stores. A plain value of six numbers, as stored (24 bytes).
struct DatFileEntry {
  std::uint32_t bit_flags = 0;
  std::uint32_t id = 0;
  std::uint32_t offset = 0;  // absolute offset of the chain's first block
  std::uint32_t size = 0;    // stored bytes, before any decompression
  std::uint32_t timestamp = 0;
  std::uint32_t version = 0;

  // True when bit 0 of bit_flags is set; the other bits are not looked at.
  bool is_compressed() const noexcept { return (bit_flags & 1U) != 0; }

  friend bool operator==(const DatFileEntry&, const DatFileEntry&) = default;
};

class FileMapBuilder;

// The directory: entry id to entry, as one array of entries sorted by id
// (24 bytes per entry; nothing else is kept). Lookups are binary searches;
// iteration is in ascending id order and yields (id, entry) pairs, so
// `for (const auto& [id, entry] : map)` works as with a map. Read-only once
// built; move-only; never fails except where noted.
class FileMap {
 public:
  // What dereferencing an iterator gives: the id and a reference to its entry
  // (valid as long as the map). Supports `->first`, `->second` and structured
  // bindings.
  struct Item {
    std::uint32_t first;
    const DatFileEntry& second;
  };

  // A random-access iterator over the entries in ascending id order.
  class const_iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // items are proxies, not references
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    using reference = Item;

    // Gives operator-> something to point into.
    struct Arrow {
      Item item;
      const Item* operator->() const noexcept { return &item; }
    };

    const_iterator() noexcept = default;
    explicit const_iterator(const DatFileEntry* at) noexcept : at_(at) {}

    Item operator*() const noexcept { return {at_->id, *at_}; }
    Arrow operator->() const noexcept { return {**this}; }
    Item operator[](difference_type n) const noexcept { return *(*this + n); }
    // The entry itself, without the proxy.
    const DatFileEntry& entry() const noexcept { return *at_; }

    const_iterator& operator++() noexcept { ++at_; return *this; }
    const_iterator operator++(int) noexcept { const_iterator old = *this; ++at_; return old; }
    const_iterator& operator--() noexcept { --at_; return *this; }
    const_iterator operator--(int) noexcept { const_iterator old = *this; --at_; return old; }
    const_iterator& operator+=(difference_type n) noexcept { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) noexcept { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) noexcept { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) noexcept { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) noexcept { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) noexcept { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) noexcept = default;
    friend auto operator<=>(const_iterator a, const_iterator b) noexcept = default;

   private:
    const DatFileEntry* at_ = nullptr;
  };
  using iterator = const_iterator;
  using key_type = std::uint32_t;
  using mapped_type = DatFileEntry;
  using size_type = std::size_t;

  // An empty directory.
  FileMap() noexcept = default;
  FileMap(FileMap&& other) noexcept;
  FileMap& operator=(FileMap&& other) noexcept;
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  ~FileMap();

  // The entry with `id`, or end() when there is none.
  const_iterator find(std::uint32_t id) const noexcept;
  // The first entry whose id is `id` or above, or end() when there is none:
  // [lower_bound(a), lower_bound(b)) are the entries with ids from a to below
  // b, ascending, found without looking at the others.
  const_iterator lower_bound(std::uint32_t id) const noexcept;
  // Whether an entry has `id`.
  bool contains(std::uint32_t id) const noexcept { return find(id) != end(); }
  // The entry with `id`; throws std::out_of_range when there is none.
  const DatFileEntry& at(std::uint32_t id) const;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return const_iterator(entries_); }
  const_iterator end() const noexcept { return const_iterator(entries_ + size_); }

 private:
  friend class FileMapBuilder;
  FileMap(DatFileEntry* entries, std::size_t size, std::size_t mapped_bytes) noexcept
      : entries_(entries), size_(size), mapped_bytes_(mapped_bytes) {}

  // The entries live in pages of their own (see FileMapBuilder), released on
  // destruction.
  DatFileEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_bytes_ = 0;
};

}  // namespace wrenfallow::dat
