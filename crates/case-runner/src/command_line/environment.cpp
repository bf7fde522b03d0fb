#include "case_runner/environment.hpp"

#include <cstdlib>

#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner {
namespace {

// Values that are not text are treated as never set, so every consumer of a
// setting sees the same two cases: a text value or none.
std::optional<std::string> usable_value(std::string_view value) {
  if (!wrenfallow::utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> ProcessEnvironment::var(std::string_view name) const {
  const std::string terminated(name);
  const char* value = std::getenv(terminated.c_str());
  if (value == nullptr) return std::nullopt;
  return usable_value(value);
}

std::optional<std::string> MapEnvironment::var(std::string_view name) const {
  const auto found = vars_.find(name);
  if (found == vars_.end()) return std::nullopt;
  return usable_value(found->second);
}

}  // namespace case_runner
