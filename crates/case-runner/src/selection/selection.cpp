/*
 * Filters the registry into a Selection by name filters, the skip list, the expected-failure rule
 * and the ignored rules, copying each kept descriptor.
 */
#include "selection/selection.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace case_runner::detail {
namespace {

bool matches(std::string_view name, std::string_view filter, bool exact) {
  return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
  return std::ranges::any_of(filters, [&](const std::string& f) { return matches(name, f, exact); });
}

bool is_kept(const CaseDescriptor& c, const RunSettings& settings) {
  // Without filters every case passes this step.
  if (!settings.filters.empty() && !matches_any(c.name, settings.filters, settings.exact)) {
    return false;
  }
  if (matches_any(c.name, settings.skip, settings.exact)) return false;
  if (settings.exclude_expected_failures && c.expected_failure.expected) return false;
  // NotIgnoredOnly drops nothing here; it only keeps the ignored mark later.
  if (settings.ignored == IgnoredHandling::IgnoredOnly && !c.ignored) return false;
  return true;
}

}  // namespace

Selection select_cases(std::span<const CaseDescriptor> registry, const RunSettings& settings) {
  Selection selection;
  selection.cases.reserve(registry.size());  // usually most of it is kept
  for (const CaseDescriptor& c : registry) {
    if (!is_kept(c, settings)) continue;
    CaseDescriptor kept = c;
    // With any handling but NotIgnoredOnly the kept copy loses its ignored mark, so the case runs;
    // the registry itself is untouched.
    if (settings.ignored != IgnoredHandling::NotIgnoredOnly) kept.ignored = false;
    selection.cases.push_back(kept);
  }
  // Counts every dropped case, whatever rule dropped it.
  selection.filtered_out = registry.size() - selection.cases.size();
  return selection;
}

}  // namespace case_runner::detail
