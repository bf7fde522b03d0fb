#pragma once

// Building case descriptors for the runner's own tests, one attribute at a
// time (aggregate initialisation would have to spell out every field).

#include <optional>
#include <string_view>

#include "case_runner/descriptor.hpp"

namespace case_runner::testing {

constexpr CaseDescriptor test_case(std::string_view name, void (*body)() = nullptr,
                                   CaseType type = CaseType::Unit) {
  CaseDescriptor c;
  c.name = name;
  c.body = body;
  c.case_type = type;
  return c;
}

constexpr CaseDescriptor ignored(CaseDescriptor c,
                                 std::optional<std::string_view> reason = std::nullopt) {
  c.ignored = true;
  c.ignore_reason = reason;
  return c;
}

constexpr CaseDescriptor must_fail(CaseDescriptor c,
                                   std::optional<std::string_view> fragment = std::nullopt) {
  c.expected_failure.expected = true;
  c.expected_failure.required_fragment = fragment;
  return c;
}

constexpr CaseDescriptor defined_at(CaseDescriptor c, std::string_view file, std::size_t line,
                                    std::size_t col) {
  c.source_file = file;
  c.start_line = line;
  c.start_col = col;
  c.end_line = line;
  c.end_col = col + c.name.size();
  return c;
}

}  // namespace case_runner::testing
