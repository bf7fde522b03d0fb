#include "case_runner/runner.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "case_runner/command_line.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/report.hpp"
#include "process/process_arguments.hpp"
#include "process/standard_descriptors.hpp"
#include "process/stderr_output.hpp"
#include "run_session.hpp"

namespace case_runner {
namespace {

[[noreturn]] void end_process(const detail::SessionEnd& end) {
  (void)std::fflush(nullptr);  // nowhere left to report a failed flush
  // Static destructors must not run under threads that are still going.
  if (end.abandoned_running_cases) std::_Exit(end.status);
  std::exit(end.status);  // NOLINT(concurrency-mt-unsafe): no case thread is left running
}

}  // namespace

void test_main(std::span<const CaseDescriptor> registry) {
  detail::reserve_standard_descriptors();
  // First, because it also makes a closed pipe a failed write (EPIPE) rather
  // than a signal, for standard error too.
  const std::unique_ptr<ReportOutput> output = make_stdout_output();
  detail::StderrOutput errors;
  const auto args = detail::process_arguments();
  if (!args) {
    (void)errors.write("error: cannot read the command line: " + args.error().display() + "\n");
    end_process({101});
  }
  const ProcessEnvironment env;
  const detail::SessionIo io{*output, errors, &make_run_report};
  const detail::SessionEnd end = detail::run_session(parse_command_line(*args, env), registry, env, io);
  if (end.status != 0) end_process(end);
}

}  // namespace case_runner
