/*
 * Keeps a per-thread case name for failure reports and cuts names to the OS thread-name limit.
 * CaseNameScope saves and restores the thread-local pair, so scopes nest.
 */
#include "execution/thread_identity.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace case_runner::detail {
namespace {

constexpr std::size_t kOsThreadNameLimit = 15;

// A plain view rather than a string: read from signal handlers.
thread_local std::string_view t_case_name;
thread_local bool t_has_case_name = false;

bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string_view current_thread_display_name() noexcept {
  // A thread without a case name is "main" only when its OS id equals the process id.
  if (t_has_case_name) return t_case_name;
  if (gettid() == getpid()) return "main";
  return "<unnamed>";
}

pid_t current_os_thread_id() noexcept { return gettid(); }

CaseNameScope::CaseNameScope(std::string_view case_name) noexcept
    : previous_(t_case_name), had_previous_(t_has_case_name) {
  t_case_name = case_name;
  t_has_case_name = true;
}

CaseNameScope::~CaseNameScope() {
  t_case_name = previous_;
  t_has_case_name = had_previous_;
}

std::string_view os_thread_name_prefix(std::string_view name) noexcept {
  if (name.size() <= kOsThreadNameLimit) return name;
  // Walks back from byte 15, the first byte cut off, past continuation bytes. For 14 ASCII bytes
  // followed by a 3-byte character, name[15] is a continuation, so end drops to 14 and the prefix
  // keeps 14 bytes.
  std::size_t end = kOsThreadNameLimit;
  while (end > 0 && is_utf8_continuation(static_cast<unsigned char>(name[end]))) --end;
  return name.substr(0, end);
}

void set_os_thread_name(std::string_view name) noexcept {
  const std::string_view prefix = os_thread_name_prefix(name);
  // The zero-filled 16-byte buffer supplies the terminating NUL after at most 15 copied bytes.
  std::array<char, kOsThreadNameLimit + 1> buffer{};
  std::memcpy(buffer.data(), prefix.data(), prefix.size());
  // A name with an interior NUL is simply cut there by the system.
  (void)pthread_setname_np(pthread_self(), buffer.data());
}

}  // namespace case_runner::detail
