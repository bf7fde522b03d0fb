#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "io/io_error.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {

// A file read through a window of bytes read ahead: for many small chains
// (directory nodes) that usually lie one after another, so that they cost a
// few large reads instead of one small read each. Offers the reads of a
// PositionedFile; a read that lies wholly inside the window is served from it,
// any other goes to the file. Filling the window is only ever a guess: when it
// fails, the window is dropped and the reads that follow go to the file,
// which then fails or succeeds as it would have without the window. Borrows
// the file; not thread-safe.
class ReadWindow {
 public:
  // Reads ahead at most `window_bytes` at a time.
  ReadWindow(const PositionedFile& file, std::size_t window_bytes);

  // Tells the window that a chain starting at `offset` and spanning about
  // `span` bytes is about to be read. When those bytes are not all in the
  // window but the chain starts a little after the previous one (chains lying
  // together), the window is refilled from `offset`; a chain far from the
  // previous one is left to its own reads. The window's memory is allocated
  // at the first refill. Throws std::bad_alloc when it cannot be.
  void expect_chain_at(std::uint64_t offset, std::size_t span);

  // The window's copy of the `size` bytes at `offset` when it holds all of
  // them, else nullptr. Valid until the next expect_chain_at.
  const std::uint8_t* bytes_at(std::uint64_t offset, std::size_t size) const noexcept;

  std::uint64_t length() const noexcept { return file_->length(); }
  // As PositionedFile::read_exact_at_compat and read_at_most.
  std::expected<void, IoError> read_exact_at_compat(std::span<std::uint8_t> buffer, std::uint64_t offset) const;
  std::expected<std::size_t, IoError> read_at_most(std::span<std::uint8_t> buffer, std::uint64_t offset) const;

 private:
  bool holds(std::size_t size, std::uint64_t offset) const noexcept;

  const PositionedFile* file_;
  std::size_t window_bytes_;
  std::unique_ptr<std::uint8_t[]> window_;  // NOLINT(*-avoid-c-arrays): left unzeroed, unlike a vector
  std::uint64_t window_start_ = 0;
  std::size_t window_filled_ = 0;
  std::uint64_t previous_chain_ = 0;
  bool has_previous_ = false;
};

}  // namespace wrenfallow::dat
