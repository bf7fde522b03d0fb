#pragma once

#include "case_runner/text_format.hpp"

#include <functional>
#include <source_location>
#include <string_view>
#include <thread>

namespace case_runner {

// Printing for case bodies. While capture is on, what a case prints here (to
// standard output or standard error, in order) goes to that case's buffer and
// is shown in the report; otherwise it goes straight to the process's
// streams. Thread-safe; direct writes to the file descriptors bypass capture.
void print_stdout(std::string_view text);
void print_stderr(std::string_view text);

// print_stdout / print_stderr of an {fmt} format: print and println (with a
// line feed) to standard output, eprintln to standard error. The format string
// is checked at compile time; a value's own formatter may still throw
// fmt::format_error, which then fails the case like any exception.
template <typename... Args>
void print(fmt::format_string<Args...> f, Args&&... args) {
  print_stdout(detail::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void println(fmt::format_string<Args...> f, Args&&... args) {
  print_stdout(detail::format(f, std::forward<Args>(args)...) + "\n");
}
template <typename... Args>
void eprintln(fmt::format_string<Args...> f, Args&&... args) {
  print_stderr(detail::format(f, std::forward<Args>(args)...) + "\n");
}

// Starts a thread that prints into the same capture buffer as the calling
// case, so output of helper threads is reported with the case. A failed check
// on that thread ends only that thread (its failure report goes to the case's
// output); a case that would otherwise pass is then reported failed, provided
// the thread ended before the case did. An exception escaping `fn` counts as a
// failed check raised at `where`. Called outside a case, the thread prints to
// the process's streams. Like std::thread, throws std::system_error when the
// thread cannot be started; join or detach the result. Thread-safe.
std::thread spawn_capturing_thread(std::function<void()> fn,
                                   std::source_location where = std::source_location::current());

}  // namespace case_runner
