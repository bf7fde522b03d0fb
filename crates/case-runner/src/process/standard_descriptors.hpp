#pragma once

namespace case_runner::detail {

// Makes sure file descriptors 0, 1 and 2 are open. Any that was closed when
// the process started is pointed at /dev/null, opened read-only: writes to a
// closed standard output keep failing (EBADF) and are reported as such, and a
// file the run opens later (the log file, an archive) can never take over
// descriptor 1 or 2 and receive the report or a failure report.
void reserve_standard_descriptors() noexcept;

}  // namespace case_runner::detail
