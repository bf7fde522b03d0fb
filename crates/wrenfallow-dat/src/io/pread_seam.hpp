#pragma once

#include <sys/types.h>

#include <cstddef>

// The system call under every PositionedFile read, replaceable so that tests
// can make a chosen read fail, come back short or be interrupted, and check
// that open and get_file end as such a failure really would. Setting it is
// not for use outside tests.
namespace wrenfallow::dat::pread_seam {

// The signature of pread(2).
using PreadFunction = ssize_t (*)(int fd, void* data, std::size_t length, off_t offset);

// Makes every later read call `function`; nullptr restores the system's
// pread. Safe to call while other threads read (they see the old or the new
// function), but meant for single-threaded tests.
void set(PreadFunction function) noexcept;

// The function reads call now: the system's, unless a test set another.
PreadFunction current() noexcept;

}  // namespace wrenfallow::dat::pread_seam
