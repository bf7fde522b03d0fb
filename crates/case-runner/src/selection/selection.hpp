#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "case_runner/descriptor.hpp"
#include "case_runner/settings.hpp"

namespace case_runner::detail {

// The cases a listing or run works on, in registry order, and how many of the
// registry's cases were left out.
struct Selection {
  // Copies, because selection may clear the ignored mark.
  std::vector<CaseDescriptor> cases;
  std::size_t filtered_out = 0;
};

// Keeps the cases matching any filter (substring, or whole name with exact
// matching; all cases without filters), drops those matching any skip filter
// by the same rule, drops expected failures when asked, then applies the
// ignored handling: all clears every ignored mark, ignored-only keeps only
// ignored cases and clears their mark. Names compare byte by byte.
Selection select_cases(std::span<const CaseDescriptor> registry, const RunSettings& settings);

}  // namespace case_runner::detail
