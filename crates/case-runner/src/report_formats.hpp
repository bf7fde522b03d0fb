#pragma once

#include <memory>
#include <optional>

#include "case_runner/report.hpp"
#include "colour.hpp"

namespace case_runner {

// What the two human-readable formats need to know besides the events.
struct TextReportStyle {
  Painter painter = Painter::plain();
  bool multi_threaded = false;
  bool show_output = false;
  std::optional<TimeOptions> time_options;
};

// One report per format, each writing only to `output` (which must outlive
// it). The log file is added around them by make_run_report.
std::unique_ptr<RunReport> make_pretty_report(ReportOutput& output, TextReportStyle style);
std::unique_ptr<RunReport> make_terse_report(ReportOutput& output, TextReportStyle style);
std::unique_ptr<RunReport> make_json_report(ReportOutput& output, bool show_output);
std::unique_ptr<RunReport> make_junit_report(ReportOutput& output, bool show_output);

}  // namespace case_runner
