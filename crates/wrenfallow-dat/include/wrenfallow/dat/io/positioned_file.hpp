#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "wrenfallow/io/io_error.hpp"

namespace wrenfallow::dat {

// A file open for reading only, read solely by positioned reads: no operation
// uses or moves the file's own read position, so one open file may be read
// from many threads at once (every const member is thread-safe). Owns its
// descriptor and closes it on destruction; move-only. A moved-from file holds
// no descriptor and length 0: a read of any bytes fails with the system error
// for a bad descriptor.
class PositionedFile {
 public:
  // Opens `path` read-only and notes its length. Fails with the system error
  // (of open, or of fstat, in which case the descriptor is closed again).
  static std::expected<PositionedFile, io::IoError> open_read_only(const std::filesystem::path& path);

  PositionedFile(PositionedFile&& other) noexcept;
  PositionedFile& operator=(PositionedFile&& other) noexcept;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;
  ~PositionedFile();

  // The file's length in bytes when it was opened.
  std::uint64_t length() const noexcept { return length_; }
  // The descriptor, for inspection only; it stays owned by this object.
  int native_handle() const noexcept { return fd_; }

  // Fills all of `buffer` from absolute `offset`. Interrupted reads are
  // retried; reaching the end of the file first fails with the end-of-input
  // error "failed to fill whole buffer", any other failure with the system
  // error. What was read before a failure is unspecified.
  std::expected<void, io::IoError> read_exact_at_compat(std::span<std::uint8_t> buffer,
                                                    std::uint64_t offset) const;
  // Reads into `buffer` from `offset` until it is full or the file ends;
  // yields the byte count, or the system error.
  std::expected<std::size_t, io::IoError> read_at_most(std::span<std::uint8_t> buffer,
                                                   std::uint64_t offset) const;

 private:
  PositionedFile(int fd, std::uint64_t length) noexcept : fd_(fd), length_(length) {}

  int fd_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace wrenfallow::dat
