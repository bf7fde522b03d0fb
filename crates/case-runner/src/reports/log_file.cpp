/*
 * Keeps the log as a raw POSIX descriptor. create opens the file, and log_result and log_listed
 * each format one line and hand it to write_all. The move operations hand over the descriptor and
 * leave -1 behind, so only one object ever closes it. outcome_text maps each outcome kind to the
 * word the log shows.
 */
#include "reports/log_file.hpp"

#include <fcntl.h>
#include "case_runner/text_format.hpp"
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "process/process_streams.hpp"
#include "reports/listing_text.hpp"
#include "reports/time_format.hpp"

namespace case_runner {

namespace {

std::string outcome_text(const CompletedCase& result) {
  switch (result.outcome.kind) {
    case OutcomeKind::Passed:
      return "ok";
    case OutcomeKind::Failed:
      return "failed";
    case OutcomeKind::FailedWithNote:
      return "failed: " + result.outcome.note;
    case OutcomeKind::FailedTimeLimit:
      return "failed (time limit exceeded)";
    case OutcomeKind::Ignored: {
      const auto& reason = result.descriptor->ignore_reason;
      return reason ? detail::format("ignored: {}", *reason) : std::string("ignored");
    }
  }
  return {};
}

}  // namespace

std::expected<LogFile, wrenfallow::io::IoError> LogFile::create(const std::string& path) {
  // O_TRUNC empties an existing file, and O_CLOEXEC keeps the descriptor out of programs started
  // with exec. The 0666 mode is reduced by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // errno is read right after the failing open, before any other call can change it.
  if (fd < 0) return std::unexpected(wrenfallow::io::IoError::from_errno(errno));
  return LogFile(fd);
}

LogFile::LogFile(LogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    // Closes the file it holds before taking the other's, so no descriptor is left open; a
    // self-move does nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LogFile::~LogFile() {
  // A moved-from object holds -1 and closes nothing.
  if (fd_ >= 0) ::close(fd_);
}

WriteResult LogFile::log_result(const CompletedCase& result) {
  // An unmeasured case's line ends right after its name.
  const std::string time =
      result.exec_time ? detail::format(" <{}>", format_case_time(*result.exec_time)) : "";
  return detail::write_all(
      fd_, detail::format("{} {}{}\n", outcome_text(result), result.descriptor->name, time));
}

WriteResult LogFile::log_listed(const CaseDescriptor& c) {
  return detail::write_all(fd_, detail::format("{} {}\n", kTestKind, c.name));
}

}  // namespace case_runner
