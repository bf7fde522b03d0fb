#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_runner/report.hpp"
#include "reports/colour.hpp"

namespace case_runner {

// What the two human-readable formats need to know besides the events.
struct TextReportStyle {
  Painter painter = Painter::plain();
  bool multi_threaded = false;
  bool show_output = false;
  std::optional<TimeOptions> time_options;
};

// What the pretty and terse formats have in common: the plain listing lines,
// the run-start line, the long-running notice, the output sections and the
// summary line. Each format adds its own result lines and decides which
// sections its run end shows.
class TextReport : public RunReport {
 public:
  WriteResult listing_start() override { return {}; }
  WriteResult listed_case(const CaseDescriptor& c) override;
  WriteResult run_start(std::size_t selected, std::optional<std::uint64_t> shuffle_seed) override;
  WriteResult long_running(const CaseDescriptor& c) override;

 protected:
  TextReport(ReportOutput& output, TextReportStyle style)
      : output_(output), style_(std::move(style)) {}

  WriteResult write(std::string_view text) { return output_.write(text); }
  const TextReportStyle& style() const noexcept { return style_; }
  std::string paint(std::string_view word, Colour colour) const {
    return style_.painter.paint(word, colour);
  }

  // "\n{title}:\n", the output blocks of the cases that have any, the title
  // again and the case names in byte order.
  static std::string section(std::string_view title, const std::vector<CompletedCase>& cases);
  // The "successes" section when passed cases' output is to be shown.
  std::string successes_if_shown(const RunState& state) const;
  // "\ntest result: ok. ... finished in 0.05s\n\n".
  std::string summary(const RunState& state) const;

 private:
  ReportOutput& output_;
  TextReportStyle style_;
};

// What a section shows as a case's output: the captured bytes as text, with
// "note: {note}" appended for a case that failed with a note.
std::string shown_output(const CompletedCase& result);

}  // namespace case_runner
