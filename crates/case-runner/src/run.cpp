/*
 * Runs one session for the given arguments and environment, writing reports to `output` and errors
 * to standard error, and returns its status.
 */
#include "run.hpp"

#include "case_runner/command_line.hpp"
#include "process/stderr_output.hpp"
#include "run_session.hpp"

namespace case_runner::detail {

int run(std::span<const std::string> args, std::span<const CaseDescriptor> registry,
        const Environment& env, ReportOutput& output) {
  StderrOutput errors;
  const SessionIo io{output, errors, &make_run_report};
  return run_session(parse_command_line(args, env), registry, env, io).status;
}

}  // namespace case_runner::detail
