#pragma once

#include <memory>

#include "reports/text_report.hpp"

namespace case_runner {

// The pretty format's report: a line per case with its verdict, coloured as
// `style.painter` allows. Writes only to `output`, which must outlive it; the
// log file is added around it by make_run_report.
std::unique_ptr<RunReport> make_pretty_report(ReportOutput& output, TextReportStyle style);

}  // namespace case_runner
