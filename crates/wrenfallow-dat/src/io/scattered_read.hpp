#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "io/io_error.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {

// Reads one run of `file`'s bytes from absolute `offset` into the `pieces` in
// turn, with one positioned system call per IOV_MAX pieces unless a call is
// interrupted or comes back short (those are read on). What the pieces
// describe afterwards is unspecified. Yields the number of bytes
// read, which is less than the pieces hold only at end of file, or the system
// error. Thread-safe, like the file's other reads; never moves its position.
std::expected<std::size_t, IoError> read_scattered_at(const PositionedFile& file, std::span<iovec> pieces,
                                                      std::uint64_t offset);

}  // namespace wrenfallow::dat
