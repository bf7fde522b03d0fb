#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

// The system calls under every PositionedFile read, replaceable so that tests
// can make a chosen read fail, come back short or be interrupted, and check
// that open and get_file end as such a failure really would. Setting them is
// not for use outside tests.
namespace wrenfallow::dat::pread_seam {

// The signature of pread(2).
using PreadFunction = ssize_t (*)(int fd, void* data, std::size_t length, off_t offset);
// The signature of preadv(2).
using PreadvFunction = ssize_t (*)(int fd, const iovec* pieces, int count, off_t offset);

// Makes every later read call `function`; nullptr restores the system's
// pread. Safe to call while other threads read (they see the old or the new
// function), but meant for single-threaded tests.
void set(PreadFunction function) noexcept;

// The same for the scattered reads: every later one calls `function`;
// nullptr restores the system's preadv.
void set_vectored(PreadvFunction function) noexcept;

// The functions reads call now: the system's, unless a test set others.
PreadFunction current() noexcept;
PreadvFunction current_vectored() noexcept;

}  // namespace wrenfallow::dat::pread_seam
