#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace case_runner {

// The kind of a case; it picks the default slow-case thresholds and, in junit
// reports, how the name splits into class and case name.
enum class CaseType { Unit, Integration, Documentation, Unknown };

// Whether a case is expected to stop on a failed assertion.
struct ExpectedFailure {
  bool expected = false;
  // With a value, the failure message must also contain this text.
  std::optional<std::string_view> required_fragment;
};

// A case as a test program registers it: constant data that lives for the
// whole run. The runner identifies, prints and selects a case by `name`.
struct CaseDescriptor {
  std::string_view name;
  bool ignored = false;
  std::optional<std::string_view> ignore_reason;
  ExpectedFailure expected_failure;
  CaseType case_type = CaseType::Unknown;
  // Path of the defining file relative to the repository root, and the
  // position of the case function's name: first character, and one past the
  // last. Lines and columns count from 1. Shown only in the json listing.
  std::string_view source_file;
  std::size_t start_line = 0;
  std::size_t start_col = 0;
  std::size_t end_line = 0;
  std::size_t end_col = 0;
  // The case itself: passes by returning, fails by a failed assertion (an
  // exception escaping it fails the case too). A null body fails the case
  // with an uncaught-exception report (bad_function_call).
  void (*body)() = nullptr;
};

}  // namespace case_runner
