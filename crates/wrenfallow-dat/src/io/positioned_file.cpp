/*
 * Owns a read-only descriptor and the file length taken by fstat at open, and reads only at
 * absolute offsets, so no read moves the descriptor's shared position. A moved-from object keeps
 * fd -1 and length 0, which the destructor and move assignment treat as nothing to close. Both
 * reads go through read_at_most, which runs fill_at over the pread function the seam holds at the
 * time of the call.
 */
#include "wrenfallow/dat/io/positioned_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/positioned_read.hpp"
#include "io/pread_seam.hpp"

namespace wrenfallow::dat {

std::expected<PositionedFile, IoError> PositionedFile::open_read_only(
    const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));

  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return std::unexpected(IoError::from_errno(code));
  }
  return PositionedFile(fd, static_cast<std::uint64_t>(info.st_size));
}

PositionedFile::PositionedFile(PositionedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), length_(std::exchange(other.length_, 0)) {}

PositionedFile& PositionedFile::operator=(PositionedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

PositionedFile::~PositionedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, IoError> PositionedFile::read_exact_at_compat(std::span<std::uint8_t> buffer,
                                                                  std::uint64_t offset) const {
  const auto got = read_at_most(buffer, offset);
  if (!got) return std::unexpected(got.error());
  // A short count without an error means the file ended first.
  if (*got < buffer.size()) return std::unexpected(IoError::unexpected_eof());
  return {};
}

std::expected<std::size_t, IoError> PositionedFile::read_at_most(std::span<std::uint8_t> buffer,
                                                                 std::uint64_t offset) const {
  const pread_seam::PreadFunction read_at = pread_seam::current();
  return fill_at(buffer, offset, [this, read_at](void* data, std::size_t length, off_t at) {
    return read_at(fd_, data, length, at);
  });
}

}  // namespace wrenfallow::dat
