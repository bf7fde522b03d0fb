#pragma once

#include "case_runner/report.hpp"

namespace case_runner::detail {

// The process's standard output as a ReportOutput, unbuffered: each write
// goes out whole, retrying after partial writes and interruptions, and the
// first other failure is returned. make_stdout_output adds the SIGPIPE
// setting that lets a closed pipe show as such a failure.
class StdoutOutput final : public ReportOutput {
 public:
  WriteResult write(std::string_view bytes) override;
  bool is_terminal() const override;
};

}  // namespace case_runner::detail
