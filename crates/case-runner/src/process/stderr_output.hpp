#pragma once

#include "case_runner/report.hpp"

namespace case_runner::detail {

// The process's standard error as a ReportOutput: where the runner writes its
// "error: " lines, warnings and the main thread's failure reports. Writes go
// through the same gate as case output, so a fatal report is never followed by
// other text.
class StderrOutput final : public ReportOutput {
 public:
  WriteResult write(std::string_view bytes) override;
  bool is_terminal() const override;
};

}  // namespace case_runner::detail
