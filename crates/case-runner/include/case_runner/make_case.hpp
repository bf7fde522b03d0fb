#pragma once

#include <optional>
#include <source_location>
#include <string_view>

#include "case_runner/descriptor.hpp"

namespace case_runner {

// What make_case may set besides the name and the body, built in a chain at
// the call site:
//   make_case("slow_sweep", &slow_sweep, CaseOptions().ignore("takes minutes"))
struct CaseOptions {
  CaseType type = CaseType::Unit;
  // Ignored cases run only with --ignored or --include-ignored; the reason,
  // when there is one, is shown in the report.
  bool ignored = false;
  std::optional<std::string_view> ignore_reason;
  ExpectedFailure expected_failure;

  // The case's kind (default: unit).
  constexpr CaseOptions of_type(CaseType kind) const {
    CaseOptions options = *this;
    options.type = kind;
    return options;
  }
  // Marks the case ignored, with `reason` when given.
  constexpr CaseOptions ignore(std::optional<std::string_view> reason = std::nullopt) const {
    CaseOptions options = *this;
    options.ignored = true;
    options.ignore_reason = reason;
    return options;
  }
  // Expects the case to stop on a failed check, whose message must contain
  // `fragment` when given.
  constexpr CaseOptions expect_failure(
      std::optional<std::string_view> fragment = std::nullopt) const {
    CaseOptions options = *this;
    options.expected_failure = ExpectedFailure{true, fragment};
    return options;
  }
};

// A case in one line: `name` running `body`, with the source position of the
// call (file, line and column, as both the start and the end of the case's
// position in the json listing) and everything else from `options` (by
// default a unit case, not ignored, expected to pass). `name` must outlive
// the run, as a string literal does. Usable in constant expressions, so a
// program's case table can be a constexpr array.
constexpr CaseDescriptor make_case(std::string_view name, void (*body)(), CaseOptions options = {},
                                   std::source_location where = std::source_location::current()) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.ignored = options.ignored;
  descriptor.ignore_reason = options.ignore_reason;
  descriptor.expected_failure = options.expected_failure;
  descriptor.case_type = options.type;
  descriptor.source_file = where.file_name();
  descriptor.start_line = where.line();
  descriptor.start_col = where.column();
  descriptor.end_line = where.line();
  descriptor.end_col = where.column();
  descriptor.body = body;
  return descriptor;
}

}  // namespace case_runner
