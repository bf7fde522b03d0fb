#pragma once

#include <sys/types.h>

#include <string_view>

namespace case_runner::detail {

// The name failure reports give the calling thread: the full case name on a
// thread running a case, "main" on the process's first thread, "<unnamed>"
// elsewhere. The OS thread name cannot serve: it is cut to 15 bytes, and
// threads nobody named inherit the program's name. Async-signal-safe.
std::string_view current_thread_display_name() noexcept;

// The operating system's identifier of the calling thread.
pid_t current_os_thread_id() noexcept;

// Gives the calling thread `case_name` (which must outlive the scope) for
// failure reports, restoring the previous name afterwards.
class CaseNameScope {
 public:
  explicit CaseNameScope(std::string_view case_name) noexcept;
  ~CaseNameScope();
  CaseNameScope(const CaseNameScope&) = delete;
  CaseNameScope& operator=(const CaseNameScope&) = delete;

 private:
  std::string_view previous_;
  bool had_previous_;
};

// Sets the OS name of the calling thread to the longest prefix of `name` that
// fits the system's limit of 15 bytes without splitting a UTF-8 sequence.
// Best effort: a name the system refuses is left unset.
void set_os_thread_name(std::string_view name) noexcept;

// The prefix of `name` used as the OS thread name.
std::string_view os_thread_name_prefix(std::string_view name) noexcept;

}  // namespace case_runner::detail
