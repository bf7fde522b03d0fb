#pragma once

#include <sys/types.h>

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

}  // namespace wrenfallow::dat
