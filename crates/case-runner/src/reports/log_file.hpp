#pragma once

#include <expected>
#include <string>

#include "case_runner/events.hpp"
#include "case_runner/report.hpp"

namespace case_runner {

// The plain record of a run or listing kept beside the report: one line per
// case result ("ok name <0.012s>") or per listed case ("test name"). Every
// line is written straight to the file. Move-only; closes the file when
// destroyed. Main thread only.
class LogFile {
 public:
  // Creates `path` empty, replacing an existing file. Fails with the system's
  // error (missing directory, no permission, ...).
  static std::expected<LogFile, wrenfallow::io::IoError> create(const std::string& path);

  LogFile(LogFile&& other) noexcept;
  LogFile& operator=(LogFile&& other) noexcept;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // "{outcome} {name}" with " <{time}>" when measured; outcome texts: ok,
  // failed, "failed: {note}", ignored, "ignored: {reason}",
  // "failed (time limit exceeded)".
  WriteResult log_result(const CompletedCase& result);
  // "{kind} {name}".
  WriteResult log_listed(const CaseDescriptor& c);

 private:
  explicit LogFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace case_runner
