#pragma once

#include <cstdint>
#include <variant>

namespace wrenfallow::dat::writer {

// Names one chain added to an ArchiveBuilder (a directory node or an entry's
// stored bytes). Valid only with the builder that returned it.
struct ChainRef {
  std::uint32_t index = 0;
  friend bool operator==(ChainRef, ChainRef) = default;
};

// A 32-bit value written into the archive (a branch, an entry offset, a block
// link, the header's root offset) that may depend on where the builder places
// things. It is either a plain number or a place resolved at build time: the
// first block of a chain, the n-th block of a chain, or the end of the file
// (the untruncated length, one past the last byte). `plus` moves the resolved
// place by a signed byte delta, e.g. into the middle of a block. Building fails
// when a resolved value does not fit 32 bits. Plain value type.
class Location {
 public:
  struct Raw {
    std::uint32_t value = 0;
  };
  struct Block {
    ChainRef chain;
    std::uint32_t block = 0;  // 0 is the chain's first block
  };
  struct EndOfFile {};
  using Target = std::variant<Raw, Block, EndOfFile>;

  // The number 0: no branch, no next block, an empty directory.
  constexpr Location() = default;
  // A plain number, written as given (garbage, an offset near 4 GiB, ...).
  constexpr Location(std::uint32_t value) : target_(Raw{value}) {}  // NOLINT: implicit on purpose
  // The first block of `chain`.
  constexpr Location(ChainRef chain) : target_(Block{chain, 0}) {}  // NOLINT: implicit on purpose

  // Block `block` of `chain` (in chain order, not file order).
  static constexpr Location block_of(ChainRef chain, std::uint32_t block) {
    Location l;
    l.target_ = Block{chain, block};
    return l;
  }
  // The untruncated length of the built file: any read there fails.
  static constexpr Location end_of_file() {
    Location l;
    l.target_ = EndOfFile{};
    return l;
  }
  // This place moved by `delta` bytes.
  constexpr Location plus(std::int64_t delta) const {
    Location l = *this;
    l.delta_ += delta;
    return l;
  }

  constexpr const Target& target() const { return target_; }
  constexpr std::int64_t delta() const { return delta_; }

 private:
  Target target_ = Raw{0};
  std::int64_t delta_ = 0;
};

}  // namespace wrenfallow::dat::writer
