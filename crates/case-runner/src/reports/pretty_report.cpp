#include "reports/pretty_report.hpp"

#include "case_runner/text_format.hpp"

#include "reports/listing_text.hpp"
#include "reports/text_report.hpp"
#include "reports/time_format.hpp"

namespace case_runner {

namespace {

// One line per case: "test {name} ... ok", with the case time when measured.
class PrettyReport final : public TextReport {
 public:
  PrettyReport(ReportOutput& output, TextReportStyle style)
      : TextReport(output, std::move(style)) {}

  WriteResult listing_end(const ListingCounts& counts) override {
    return write(listing_totals(counts));
  }

  // Sequential runs write the line's start before the case runs, so output of
  // an uncaptured case lands between it and the outcome.
  WriteResult case_start(const CaseDescriptor& c) override {
    if (style().multi_threaded) return {};
    return write(line_start(c));
  }

  WriteResult case_result(const CompletedCase& result, const RunState&) override {
    const std::string start = style().multi_threaded ? line_start(*result.descriptor) : "";
    return write(start + outcome_word(result) + time_suffix(result) + "\n");
  }

  WriteResult run_end(const RunState& state) override {
    std::string text = successes_if_shown(state);
    if (state.any_failed()) {
      if (!state.failures.empty()) text += section("failures", state.failures);
      if (!state.time_failures.empty()) {
        text += section("failures (time limit exceeded)", state.time_failures);
      }
    }
    return write(text + summary(state));
  }

 private:
  static std::string line_start(const CaseDescriptor& c) {
    if (c.expected_failure.expected) return detail::format("test {} - should panic ... ", c.name);
    return detail::format("test {} ... ", c.name);
  }

  std::string outcome_word(const CompletedCase& result) const {
    switch (result.outcome.kind) {
      case OutcomeKind::Passed:
        return paint("ok", Colour::Green);
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithNote:
        return paint("FAILED", Colour::Red);
      case OutcomeKind::FailedTimeLimit:
        return paint("FAILED (time limit exceeded)", Colour::Red);
      case OutcomeKind::Ignored: {
        const auto& reason = result.descriptor->ignore_reason;
        return paint(reason ? detail::format("ignored, {}", *reason) : "ignored", Colour::Yellow);
      }
    }
    return {};
  }

  // " <0.012s>" (the whole text coloured), red at the critical time of the
  // case's type, yellow at the warn time; nothing when time options are off
  // or no time was measured.
  std::string time_suffix(const CompletedCase& result) const {
    const auto& options = style().time_options;
    if (!options || !result.exec_time) return {};
    const CaseType type = result.descriptor->case_type;
    std::string shown = detail::format(" <{}>", format_case_time(*result.exec_time));
    if (options->is_critical(type, *result.exec_time)) return paint(shown, Colour::Red);
    if (options->is_warn(type, *result.exec_time)) return paint(shown, Colour::Yellow);
    return shown;
  }
};

}  // namespace

std::unique_ptr<RunReport> make_pretty_report(ReportOutput& output, TextReportStyle style) {
  return std::make_unique<PrettyReport>(output, std::move(style));
}

}  // namespace case_runner
