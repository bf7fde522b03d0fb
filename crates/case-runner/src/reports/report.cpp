#include "case_runner/report.hpp"

#include <csignal>
#include <utility>

#include "process/stdout_output.hpp"
#include "reports/json_report.hpp"
#include "reports/junit_report.hpp"
#include "reports/log_file.hpp"
#include "reports/pretty_report.hpp"
#include "reports/terse_report.hpp"

namespace case_runner {

namespace {

// A format's report plus the log file: a result is logged before the report
// shows it, a listed case after the report's own line.
class LoggedReport final : public RunReport {
 public:
  LoggedReport(std::unique_ptr<RunReport> report, LogFile log)
      : report_(std::move(report)), log_(std::move(log)) {}

  WriteResult listing_start() override { return report_->listing_start(); }
  WriteResult listed_case(const CaseDescriptor& c) override {
    if (auto shown = report_->listed_case(c); !shown) return shown;
    return log_.log_listed(c);
  }
  WriteResult listing_end(const ListingCounts& counts) override {
    return report_->listing_end(counts);
  }

  WriteResult run_start(std::size_t selected, std::optional<std::uint64_t> seed) override {
    return report_->run_start(selected, seed);
  }
  WriteResult case_start(const CaseDescriptor& c) override { return report_->case_start(c); }
  WriteResult long_running(const CaseDescriptor& c) override { return report_->long_running(c); }
  WriteResult case_result(const CompletedCase& result, const RunState& state) override {
    if (auto logged = log_.log_result(result); !logged) return logged;
    return report_->case_result(result, state);
  }
  WriteResult run_end(const RunState& state) override { return report_->run_end(state); }

 private:
  std::unique_ptr<RunReport> report_;
  LogFile log_;
};

TextReportStyle text_style(const RunSettings& settings, const ReportOutput& output,
                           const Environment& env, bool multi_threaded) {
  // A listing is never coloured, so it needs no terminal lookup.
  return TextReportStyle{
      .painter = settings.list ? Painter::plain() : choose_painter(settings, output, env),
      .multi_threaded = multi_threaded,
      .show_output = settings.show_output,
      .time_options = settings.time_options,
  };
}

std::unique_ptr<RunReport> format_report(const RunSettings& settings, ReportOutput& output,
                                         const Environment& env, bool multi_threaded) {
  switch (settings.format) {
    case OutputFormat::Pretty:
      return make_pretty_report(output, text_style(settings, output, env, multi_threaded));
    case OutputFormat::Terse:
      return make_terse_report(output, text_style(settings, output, env, multi_threaded));
    case OutputFormat::Json:
      return make_json_report(output, settings.show_output);
    case OutputFormat::Junit:
      return make_junit_report(output, settings.show_output);
  }
  return make_pretty_report(output, text_style(settings, output, env, multi_threaded));
}

}  // namespace

std::expected<std::unique_ptr<RunReport>, wrenfallow::io::IoError> make_run_report(
    const RunSettings& settings, ReportOutput& output, const Environment& env,
    bool multi_threaded) {
  std::unique_ptr<RunReport> report = format_report(settings, output, env, multi_threaded);
  if (!settings.logfile) return report;
  auto log = LogFile::create(*settings.logfile);
  if (!log) return std::unexpected(std::move(log.error()));
  return std::make_unique<LoggedReport>(std::move(report), std::move(*log));
}

std::unique_ptr<ReportOutput> make_stdout_output() {
  // The process's only SIGPIPE setting: a reader that went away must show up
  // as a failed write (EPIPE) that the runner reports, not as a signal that
  // silently ends the process.
  (void)std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<detail::StdoutOutput>();
}

}  // namespace case_runner
