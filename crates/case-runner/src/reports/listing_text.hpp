#pragma once

#include <string>

#include "case_runner/descriptor.hpp"
#include "case_runner/events.hpp"

namespace case_runner {

// The kind a listing shows for a case. Every registered case is a test: the
// descriptor has no benchmark marker.
inline constexpr std::string_view kTestKind = "test";

// The plain listing shared by the pretty, terse and junit formats: one
// "name: kind" line per listed case.
std::string listing_line(const CaseDescriptor& c);

// The pretty listing's closing lines: a blank line when anything was listed,
// then "4 tests, 0 benchmarks" (singular nouns for a count of 1).
std::string listing_totals(const ListingCounts& counts);

}  // namespace case_runner
