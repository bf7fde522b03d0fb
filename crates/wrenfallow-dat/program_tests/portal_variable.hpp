#pragma once

// The archive location variable, as the tests change it. Test programs run
// their tests one after another on the main thread, so nothing reads the
// environment while it changes; these are the only places that change it.

#include <cstdlib>
#include <optional>
#include <string>

namespace parity_tests {

inline constexpr const char* kPortalVariable = "WRENFALLOW_PORTAL_DAT";

// Sets the variable to `value`, or removes it when there is none. False when
// the environment could not take the value.
[[nodiscard]] inline bool set_portal_variable(const std::optional<std::string>& value) {
  if (value) {
    return ::setenv(kPortalVariable, value->c_str(), 1) == 0;  // NOLINT(concurrency-mt-unsafe): one thread
  }
  return ::unsetenv(kPortalVariable) == 0;  // NOLINT(concurrency-mt-unsafe): one thread
}

// Puts the variable back, at the end of a scope, as it was at its start.
class SavedPortalVariable {
 public:
  SavedPortalVariable() {
    if (const char* value = std::getenv(kPortalVariable)) saved_ = value;
  }
  ~SavedPortalVariable() { (void)set_portal_variable(saved_); }
  SavedPortalVariable(const SavedPortalVariable&) = delete;
  SavedPortalVariable& operator=(const SavedPortalVariable&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace parity_tests
