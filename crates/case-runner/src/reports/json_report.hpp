#pragma once

#include <memory>

#include "case_runner/report.hpp"

namespace case_runner {

// The json format's report; passed cases show their captured output only
// with `show_output`. Writes only to `output`, which must outlive it; the log
// file is added around it by make_run_report.
std::unique_ptr<RunReport> make_json_report(ReportOutput& output, bool show_output);

}  // namespace case_runner
