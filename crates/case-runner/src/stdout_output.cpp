#include <unistd.h>

#include <csignal>

#include "case_runner/report.hpp"
#include "process_streams.hpp"

namespace case_runner {

namespace {

class StdoutOutput final : public ReportOutput {
 public:
  WriteResult write(std::string_view bytes) override {
    return detail::write_all(STDOUT_FILENO, bytes);
  }
  bool is_terminal() const override { return ::isatty(STDOUT_FILENO) == 1; }
};

}  // namespace

std::unique_ptr<ReportOutput> make_stdout_output() {
  // A reader that went away must show up as a failed write (EPIPE) that the
  // runner reports, not as a signal that silently ends the process.
  (void)std::signal(SIGPIPE, SIG_IGN);
  return std::make_unique<StdoutOutput>();
}

}  // namespace case_runner
