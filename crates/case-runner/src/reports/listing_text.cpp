/*
 * Formats plain listing lines and the listing totals, with counted choosing the singular or plural
 * noun.
 */
#include "reports/listing_text.hpp"

#include "case_runner/text_format.hpp"

namespace case_runner {

namespace {

std::string counted(std::size_t count, std::string_view noun) {
  // A count of 1 gives "1 test"; 0 and 2 give "0 tests" and "2 tests".
  return count == 1 ? detail::format("1 {}", noun) : detail::format("{} {}s", count, noun);
}

}  // namespace

std::string listing_line(const CaseDescriptor& c) {
  return detail::format("{}: {}\n", c.name, kTestKind);
}

std::string listing_totals(const ListingCounts& counts) {
  // There is no blank line when nothing was listed, so an empty listing prints only "0 tests, 0
  // benchmarks".
  const std::string blank = counts.tests + counts.benchmarks > 0 ? "\n" : "";
  return detail::format("{}{}, {}\n", blank, counted(counts.tests, "test"),
                     counted(counts.benchmarks, "benchmark"));
}

}  // namespace case_runner
