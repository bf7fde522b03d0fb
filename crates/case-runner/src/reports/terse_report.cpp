#include "reports/terse_report.hpp"

#include "case_runner/text_format.hpp"

#include "reports/text_report.hpp"

namespace case_runner {

namespace {

// A full row holds this many marks before the progress marker ends it.
constexpr std::size_t kMarksPerRow = 87;

// One mark per passed or ignored case, a line of its own per failure.
class TerseReport final : public TextReport {
 public:
  TerseReport(ReportOutput& output, TextReportStyle style) : TextReport(output, std::move(style)) {}

  WriteResult listing_end(const ListingCounts&) override { return {}; }

  WriteResult run_start(std::size_t selected, std::optional<std::uint64_t> shuffle_seed) override {
    total_ = selected;
    return TextReport::run_start(selected, shuffle_seed);
  }

  WriteResult case_start(const CaseDescriptor&) override { return {}; }

  WriteResult case_result(const CompletedCase& result, const RunState&) override {
    switch (result.outcome.kind) {
      case OutcomeKind::Passed:
        return write(mark(paint(".", Colour::Green)));
      case OutcomeKind::Ignored:
        return write(mark(paint("i", Colour::Yellow)));
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithNote:
      case OutcomeKind::FailedTimeLimit:
        return write(failure_line(*result.descriptor));
    }
    return {};
  }

  // Time-limit failures are counted in the summary but get no section here.
  WriteResult run_end(const RunState& state) override {
    std::string text = successes_if_shown(state);
    if (state.any_failed()) text += section("failures", state.failures);
    text += summary(state);
    if (state.total == 1 && state.ignores.size() == 1) {
      const CaseDescriptor& only = *state.ignores.front().descriptor;
      if (only.ignore_reason) {
        text += detail::format("test: {}, ignore_message: {}\n\n", only.name, *only.ignore_reason);
      }
    }
    return write(text);
  }

 private:
  std::string progress_marker() const { return detail::format(" {}/{}\n", results_, total_); }

  std::string mark(std::string painted) {
    ++results_;
    ++column_;
    if (column_ % (kMarksPerRow + 1) == kMarksPerRow) {
      column_ = 0;
      return painted + progress_marker();
    }
    return painted;
  }

  // A failure ends the current row of marks first, so its name starts a line.
  std::string failure_line(const CaseDescriptor& c) {
    std::string text;
    if (column_ != 0) {
      text = progress_marker();
      column_ = 0;
    }
    ++results_;
    return text + detail::format("{} --- {}\n", c.name, paint("FAILED", Colour::Red));
  }

  std::size_t total_ = 0;
  std::size_t results_ = 0;
  std::size_t column_ = 0;
};

}  // namespace

std::unique_ptr<RunReport> make_terse_report(ReportOutput& output, TextReportStyle style) {
  return std::make_unique<TerseReport>(output, std::move(style));
}

}  // namespace case_runner
