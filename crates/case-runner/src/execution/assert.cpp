#include "case_runner/assert.hpp"

#include <exception>

#include "execution/failure_report.hpp"
#include "execution/fatal_failure.hpp"
#include "wrenfallow/io/io_error.hpp"

namespace case_runner {

std::string debug_quoted(std::string_view text) { return wrenfallow::io::debug_quote(text); }

void fail(std::string_view message, std::source_location where) {
  const auto site = detail::FailureSite::from(where);
  // Throwing now, from a destructor run by unwinding, would end the process
  // through std::terminate with nothing said about why.
  if (std::uncaught_exceptions() > 0) detail::abort_for_failure_during_failure(message, site);
  detail::report_failure_of_current_thread(message, site);
  throw CaseFailure{std::string(message)};
}

namespace detail {

std::string equality_failure_text(std::string_view left, std::string_view right,
                                  std::optional<std::string_view> message) {
  std::string text = "assertion `left == right` failed";
  if (message) {
    text += ": ";
    text += *message;
  }
  text += "\n  left: ";
  text += left;
  text += "\n right: ";
  text += right;
  return text;
}

}  // namespace detail
}  // namespace case_runner
