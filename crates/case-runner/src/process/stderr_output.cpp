/*
 * Standard error as a report output: writes go through write_stderr and always report success,
 * even when dropped.
 */
#include "process/stderr_output.hpp"

#include <unistd.h>

#include "process/process_streams.hpp"

namespace case_runner::detail {

WriteResult StderrOutput::write(std::string_view bytes) {
  write_stderr(bytes);
  return {};
}

bool StderrOutput::is_terminal() const { return isatty(STDERR_FILENO) == 1; }

}  // namespace case_runner::detail
