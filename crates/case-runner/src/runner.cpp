#include "case_runner/runner.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "case_runner/command_line.hpp"
#include "process_arguments.hpp"
#include "run_session.hpp"
#include "standard_descriptors.hpp"
#include "stderr_output.hpp"

namespace case_runner {
namespace {

[[noreturn]] void end_process(const detail::SessionEnd& end) {
  (void)std::fflush(nullptr);  // nowhere left to report a failed flush
  // Static destructors must not run under threads that are still going.
  if (end.abandoned_running_cases) std::_Exit(end.status);
  std::exit(end.status);  // NOLINT(concurrency-mt-unsafe): no case thread is left running
}

}  // namespace

int run(std::span<const std::string> args, std::span<const CaseDescriptor> registry,
        const Environment& env, ReportOutput& output) {
  detail::StderrOutput errors;
  const detail::SessionIo io{output, errors, &make_run_report};
  return detail::run_session(parse_command_line(args, env), registry, env, io).status;
}

void test_main(std::span<const CaseDescriptor> registry) {
  detail::reserve_standard_descriptors();
  // A closed standard output must surface as a failed write (EPIPE), which
  // is reported, rather than silently killing the process.
  (void)std::signal(SIGPIPE, SIG_IGN);
  detail::StderrOutput errors;
  const auto args = detail::process_arguments();
  if (!args) {
    (void)errors.write("error: cannot read the command line: " + args.error().display() + "\n");
    end_process({101});
  }
  const ProcessEnvironment env;
  const std::unique_ptr<ReportOutput> output = make_stdout_output();
  const detail::SessionIo io{*output, errors, &make_run_report};
  const detail::SessionEnd end = detail::run_session(parse_command_line(*args, env), registry, env, io);
  if (end.status != 0) end_process(end);
}

}  // namespace case_runner
