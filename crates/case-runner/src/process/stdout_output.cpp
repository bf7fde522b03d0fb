/*
 * Standard output as a report output: unlike standard error, failures from write_all reach the
 * caller.
 */
#include "process/stdout_output.hpp"

#include <unistd.h>

#include "process/process_streams.hpp"

namespace case_runner::detail {

WriteResult StdoutOutput::write(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }

bool StdoutOutput::is_terminal() const { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace case_runner::detail
