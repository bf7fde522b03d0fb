#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "io/io_error.hpp"

namespace wrenfallow::dat {

// The retry loop around the system's positioned read, written over any
// callable with the signature of pread so that its handling of interrupted and
// short reads can be exercised without a real file.

// Fills `buffer` from absolute `offset` by calling `read_at(data, length,
// offset)` (returning a byte count, 0 at end of file, or -1 with errno) until
// the buffer is full or the end of the file is reached. A call interrupted by a
// signal (EINTR) is repeated. Yields the number of bytes read, which is less
// than the buffer only at end of file, or the system error. As thread-safe as
// `read_at`; errno is the calling thread's own.
template <class ReadAt>
std::expected<std::size_t, IoError> fill_at(std::span<std::uint8_t> buffer, std::uint64_t offset,
                                           ReadAt read_at) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = read_at(buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The same loop for a scattered read: fills the `pieces` in turn, as one run
// of the file's bytes from absolute `offset`, by calling `read_at(pieces,
// count, offset)` (with the signature of preadv) until all are full or the end
// of the file is reached. Interrupted calls are repeated, a short read goes on
// where it stopped, and at most IOV_MAX pieces go to one call. What the pieces
// describe afterwards is unspecified. Yields the number of bytes read, which
// is less than the pieces hold only at end of file, or the system error.
template <class ReadvAt>
std::expected<std::size_t, IoError> fill_scattered_at(std::span<iovec> pieces, std::uint64_t offset,
                                                      ReadvAt read_at) {
  std::size_t wanted = 0;
  for (const iovec& piece : pieces) wanted += piece.iov_len;
  std::size_t done = 0;
  auto next = pieces.begin();
  while (done < wanted) {
    // An empty piece would make a call that reads nothing look like the end.
    next = std::find_if(next, pieces.end(), [](const iovec& piece) { return piece.iov_len != 0; });
    if (next == pieces.end()) break;
    const auto count = static_cast<int>(std::min<std::ptrdiff_t>(pieces.end() - next, IOV_MAX));
    const ssize_t got = read_at(&*next, count, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::from_errno(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (done >= wanted) break;
    // Skip what this call filled, to go on where it stopped.
    for (auto left = static_cast<std::size_t>(got); left != 0 && next != pieces.end(); ++next) {
      if (left < next->iov_len) {
        next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + left;
        next->iov_len -= left;
        break;
      }
      left -= next->iov_len;
      next->iov_len = 0;
    }
  }
  return done;
}

}  // namespace wrenfallow::dat
