// Prints the summary line the parity sweep must print for the bundled sample
// archive, counted from the generator's own record list rather than from the
// archive: the end-to-end goldens then check the program against what the
// generator put in, not against what the library reads back.
//
//   e2e_sample_summary    (no arguments; the line without its line feed)

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "portal_like_archive.hpp"

namespace {

namespace sample = wrenfallow::dat::sample;

// A decoded map holds one entry per distinct key, whatever the stored list
// repeats.
template <typename Entries>
std::size_t distinct_keys(const Entries& entries) {
  std::set<std::uint32_t> keys;
  for (const auto& entry : entries) keys.insert(entry.key);
  return keys.size();
}

}  // namespace

int main() {
  const auto records = sample::dual_did_mapper_records(sample::kSampleShape);
  std::size_t id_entries = 0;
  std::size_t name_entries = 0;
  for (const auto& record : records) {
    id_entries += distinct_keys(record.client_enum_to_id) + distinct_keys(record.server_enum_to_id);
    name_entries += distinct_keys(record.client_enum_to_name) + distinct_keys(record.server_enum_to_name);
  }
  fmt::print("Parsed {} DualDidMapper records, {} total id entries, {} total name entries", records.size(),
             id_entries, name_entries);
  return 0;
}
