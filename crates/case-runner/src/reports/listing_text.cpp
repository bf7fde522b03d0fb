#include "reports/listing_text.hpp"

#include <fmt/format.h>

namespace case_runner {

namespace {

std::string counted(std::size_t count, std::string_view noun) {
  return count == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}s", count, noun);
}

}  // namespace

std::string listing_line(const CaseDescriptor& c) {
  return fmt::format("{}: {}\n", c.name, kTestKind);
}

std::string listing_totals(const ListingCounts& counts) {
  const std::string blank = counts.tests + counts.benchmarks > 0 ? "\n" : "";
  return fmt::format("{}{}, {}\n", blank, counted(counts.tests, "test"),
                     counted(counts.benchmarks, "benchmark"));
}

}  // namespace case_runner
