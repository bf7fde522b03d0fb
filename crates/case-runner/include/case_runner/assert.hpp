#pragma once

#include "case_runner/text_format.hpp"

#include <concepts>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

namespace case_runner {

// ---- Debug forms of checked values ----------------------------------------
// Integers print in decimal, texts as "…" with escapes, an absent optional as
// None and a present one as Some(…). Enumerations print by name: give the
// enum an ADL-visible `std::string_view debug_name(E)`. A type with no debug
// form is rejected at compile time. All of these are pure and thread-safe.

// `text` in double quotes, with quotes, backslashes and control characters
// escaped: the debug form of texts.
std::string debug_quoted(std::string_view text);

template <typename T>
concept HasDebugName = requires(const T& v) {
  { debug_name(v) } -> std::convertible_to<std::string_view>;
};

template <typename T>
std::string debug_form(const T& value) {
  if constexpr (HasDebugName<T>) {
    return std::string(debug_name(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return detail::format("{}", value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return debug_quoted(std::string_view(value));
  } else {
    static_assert(sizeof(T) == 0, "no debug form for this type");
  }
}

template <typename T>
std::string debug_form(const std::optional<T>& value) {
  if (!value) return "None";
  return "Some(" + debug_form(*value) + ")";
}

// ---- Failing a case ----------------------------------------------------------

// Thrown by a failed check after its failure report is written; caught at the
// top of the case thread, so the stack unwinds and the case's resources are
// released. Deliberately not derived from std::exception: a case's own
// `catch (const std::exception&)` does not swallow it.
struct CaseFailure {
  std::string message;
};

// Writes the failure report for `message` at `where` (to the case's standard
// error, captured when capture is on) and stops the current case by throwing
// CaseFailure. Called while another exception unwinds the stack (from a
// destructor), it cannot stop the case cleanly: the process aborts after the
// captured output and the report. Outside a case and its capturing threads
// the report goes to the process's standard error and CaseFailure reaches the
// caller like any exception. Thread-safe. The checks below fail through it.
[[noreturn]] void fail(std::string_view message,
                       std::source_location where = std::source_location::current());

namespace detail {
std::string equality_failure_text(std::string_view left, std::string_view right,
                                  std::optional<std::string_view> message);
}  // namespace detail

// A message for a check: a text, or something callable that builds it only
// when the check fails (so passing checks in a loop cost nothing). The
// builder runs on the checking thread; what it throws propagates.
template <typename M>
concept CheckMessage = std::is_convertible_v<const M&, std::string_view> ||
                       std::is_invocable_r_v<std::string, const M&>;

// The text of a check message: the text itself, or what the builder returns.
template <CheckMessage M>
std::string render_message(const M& m) {
  if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    return std::string(std::string_view(m));
  } else {
    return m();
  }
}

// Equality check: on mismatch the case fails with
// "assertion `left == right` failed\n  left: L\n right: R".
template <typename L, typename R>
void assert_eq(const L& left, const R& right,
               std::source_location where = std::source_location::current()) {
  if (!(left == right)) {
    fail(detail::equality_failure_text(debug_form(left), debug_form(right), std::nullopt), where);
  }
}

// Equality check with a message: on mismatch the case fails with
// "assertion `left == right` failed: MESSAGE\n  left: L\n right: R".
template <typename L, typename R, CheckMessage M>
void assert_eq(const L& left, const R& right, const M& message,
               std::source_location where = std::source_location::current()) {
  if (!(left == right)) {
    fail(detail::equality_failure_text(debug_form(left), debug_form(right),
                                       render_message(message)),
         where);
  }
}

// Plain assertion: when `condition` is false the case fails with the message alone.
template <CheckMessage M>
void assert_true(bool condition, const M& message,
                 std::source_location where = std::source_location::current()) {
  if (!condition) fail(render_message(message), where);
}

}  // namespace case_runner
