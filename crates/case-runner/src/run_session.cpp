/*
 * Turns a parsed command line into a finished session: Session is a visitor over the parse result,
 * and each alternative ends with an exit status of 0 or 101. Listing and running both build the
 * report through the injected factory and select cases from the registry, and any report write
 * failure becomes an error line and status 101. A run also shuffles when asked and hands the cases
 * to the scheduler. It writes the run end only if scheduling was not stopped.
 */
#include "run_session.hpp"

#include <chrono>
#include <optional>
#include <source_location>
#include <string>
#include <variant>

#include "command_line/thread_count.hpp"
#include "execution/failure_report.hpp"
#include "execution/fatal_failure.hpp"
#include "selection/selection.hpp"
#include "selection/shuffle.hpp"

namespace case_runner::detail {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 101;

using wrenfallow::io::IoError;

class Session {
 public:
  Session(std::span<const CaseDescriptor> registry, const Environment& env, const SessionIo& io)
      : registry_(registry), env_(env), io_(io) {}

  SessionEnd operator()(const HelpRequested& help) {
    return ended_by(io_.output.write(help.text), kSuccess);
  }

  SessionEnd operator()(const CommandLineError& error) {
    (void)io_.errors.write("error: " + error.message + "\n");
    return {kFailure};
  }

  SessionEnd operator()(const SettingFailure& failure) {
    return main_thread_failure(failure.message, std::source_location::current());
  }

  SessionEnd operator()(const RunSettings& settings) {
    if (settings.logfile) (void)io_.errors.write("warning: `--logfile` is deprecated");
    return settings.list ? list(settings) : run(settings);
  }

 private:
  SessionEnd list(const RunSettings& settings) {
    // A listing never runs cases, so the report is built as single-threaded.
    auto report = io_.make_report(settings, io_.output, env_, false);
    if (!report) return io_failure(report.error());
    const Selection selection = select_cases(registry_, settings);
    ListingCounts counts;
    if (auto w = (*report)->listing_start(); !w) return io_failure(w.error());
    for (const CaseDescriptor& c : selection.cases) {
      if (auto w = (*report)->listed_case(c); !w) return io_failure(w.error());
      ++counts.tests;
      // Ignored cases count both as tests and as ignored in the listing end.
      if (c.ignored) ++counts.ignored;
    }
    return ended_by((*report)->listing_end(counts), kSuccess);
  }

  SessionEnd run(const RunSettings& settings) {
    const auto thread_count = run_thread_count(settings, env_);
    if (!thread_count) {
      return main_thread_failure(thread_count.error().message, std::source_location::current());
    }
    // The report learns whether cases run in parallel before anything is written.
    auto report = io_.make_report(settings, io_.output, env_, *thread_count > 1);
    if (!report) return io_failure(report.error());

    // Timing starts before selection and shuffling, so the elapsed time in the summary includes
    // them.
    const auto started = std::chrono::steady_clock::now();
    Selection selection = select_cases(registry_, settings);
    const std::optional<std::uint64_t> seed = shuffle_seed(settings);
    if (seed) shuffle_cases(selection.cases, *seed);

    RunState state;
    state.total = selection.cases.size();
    state.filtered_out = selection.filtered_out;
    if (auto w = (*report)->run_start(state.total, seed); !w) return io_failure(w.error());

    const ScheduleResult scheduled =
        schedule_cases(selection.cases, schedule_config(settings, *thread_count), **report, state);
    // A stopped run writes no run end; whether cases were abandoned is carried over on either
    // path.
    SessionEnd end = scheduled.failure ? stopped_by(*scheduled.failure)
                                       : end_of_run(**report, state, started);
    end.abandoned_running_cases = scheduled.abandoned_running_cases;
    return end;
  }

  SessionEnd end_of_run(RunReport& report, RunState& state,
                        std::chrono::steady_clock::time_point started) {
    state.elapsed = std::chrono::steady_clock::now() - started;
    // The status is 101 when the state records any failed case, even if the run end was written.
    return ended_by(report.run_end(state), state.any_failed() ? kFailure : kSuccess);
  }

  SessionEnd stopped_by(const ScheduleFailure& failure) {
    if (failure.kind == ScheduleFailure::Kind::ReportWrite) return io_failure(failure.error);
    return main_thread_failure("failed to spawn thread to run test: " + failure.error.display(),
                               failure.site);
  }

  static std::optional<std::uint64_t> shuffle_seed(const RunSettings& settings) {
    // An explicit seed wins over the shuffle flag; the flag alone draws a seed from the clock.
    if (settings.shuffle_seed) return settings.shuffle_seed;
    if (settings.shuffle) return shuffle_seed_from_clock();
    return std::nullopt;
  }

  ScheduleConfig schedule_config(const RunSettings& settings, std::size_t thread_count) const {
    ScheduleConfig config;
    config.thread_count = thread_count;
    config.run_cases = settings.run_cases;
    config.fail_fast = settings.fail_fast;
    config.case_config.capture = settings.capture;
    config.case_config.time_options = settings.time_options;
    // The case stack size comes from the environment variable, not from the command-line settings.
    config.case_config.stack_size = case_stack_size_from(env_.var(kMinStackVar));
    config.case_config.create_thread = io_.create_thread;
    config.long_running_after = io_.long_running_after;
    return config;
  }

  // Any failed write turns the given status into a failure.
  SessionEnd ended_by(const WriteResult& written, int status) {
    if (!written) return io_failure(written.error());
    return {status};
  }

  SessionEnd io_failure(const IoError& error) {
    (void)io_.errors.write("error: io error when listing tests: " + error.debug() + "\n");
    return {kFailure};
  }

  SessionEnd main_thread_failure(std::string_view message, const std::source_location& where) {
    return main_thread_failure(message, FailureSite::from(where));
  }

  SessionEnd main_thread_failure(std::string_view message, const FailureSite& site) {
    // The failure report goes to standard error, with write errors ignored.
    write_failure_report(message, site, [this](std::string_view bytes) { (void)io_.errors.write(bytes); });
    return {kFailure};
  }

  std::span<const CaseDescriptor> registry_;
  const Environment& env_;
  const SessionIo& io_;
};

}  // namespace

SessionEnd run_session(const ParseResult& parsed, std::span<const CaseDescriptor> registry,
                       const Environment& env, const SessionIo& io) {
  // Set before visiting, so any main-thread failure report of this session already uses the
  // environment's backtrace style.
  set_backtrace_style(backtrace_style_from(env.var(kBacktraceVar)));
  install_fatal_failure_handlers();
  return std::visit(Session(registry, env, io), parsed);
}

}  // namespace case_runner::detail
