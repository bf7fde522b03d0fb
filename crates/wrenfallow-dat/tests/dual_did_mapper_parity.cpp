#include "dual_did_mapper_parity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "case_runner/assert.hpp"
#include "case_runner/output.hpp"
#include "case_runner/runner.hpp"
#include "common/mod.hpp"
#include "common/motion_command_names.hpp"
#include "wrenfallow/heap_settings.hpp"
#include "wrenfallow/small_block_pool.hpp"
#include "ordered_workers.hpp"
#include "wrenfallow/dat/file_type/dat_file_type.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/lib.hpp"

std::string format_identifier(std::uint32_t id) { return fmt::format("0x{:08X}", id); }

namespace {

using case_runner::CaseDescriptor;
using case_runner::CaseType;

// Source labels and positions identify each case to tools that read the
// runner's machine-readable listing; they are fixed values that name the
// module and the case function, kept stable as the C++ files change.
constexpr std::string_view PARITY_SOURCE = "crates/wrenfallow-dat/tests/dual_did_mapper_parity";
constexpr std::string_view MOTION_SOURCE =
    "crates/wrenfallow-dat/tests/common/motion_command_names";

// Every case of this program is an integration case that runs by default and
// passes by returning; only the name, the source position and the body differ.
constexpr CaseDescriptor integration_case(std::string_view name, std::string_view source_file,
                                          std::size_t line, std::size_t start_col,
                                          std::size_t end_col, void (*body)()) {
  return CaseDescriptor{
      .name = name,
      .ignored = false,
      .ignore_reason = std::nullopt,
      .expected_failure = {},
      .case_type = CaseType::Integration,
      .source_file = source_file,
      .start_line = line,
      .start_col = start_col,
      .end_line = line,
      .end_col = end_col,
      .body = body,
  };
}

// Running sums over the records checked so far.
struct SweepTotals {
  std::size_t id_entries = 0;
  std::size_t name_entries = 0;
};

// What the checks need of one entry: whether it could be read, whether it
// decoded, and then the record's own identifier, how far decoding went and
// its map sizes. Small: the content and the record are gone by the time it
// is looked at.
struct RecordSummary {
  std::optional<wrenfallow::dat::DatError> read_error;
  std::size_t length = 0;
  std::optional<wrenfallow::dat::ReadError> parse_error;
  std::uint32_t record_id = 0;
  std::size_t consumed = 0;
  std::size_t id_entries = 0;
  std::size_t name_entries = 0;
};

// Reads and decodes the entry filed under `id`. Checks nothing and fails
// nothing, so it may run on any thread; the content and the record are
// released before it returns.
RecordSummary summarize_dual_did_mapper(const wrenfallow::dat::DatDatabase& dat, std::uint32_t id) {
  using wrenfallow::dat::ByteCursor;
  using wrenfallow::dat::DualDidMapper;

  RecordSummary summary;
  auto bytes = dat.get_file(id);
  if (!bytes) {
    summary.read_error = std::move(bytes.error());
    return summary;
  }
  summary.length = bytes->size();
  ByteCursor cursor(*bytes);
  auto m = DualDidMapper::read_le(cursor);
  if (!m) {
    summary.parse_error = std::move(m.error());
    return summary;
  }
  summary.record_id = m->id;
  summary.consumed = cursor.position();
  summary.id_entries = m->client_enum_to_id.size() + m->server_enum_to_id.size();
  summary.name_entries = m->client_enum_to_name.size() + m->server_enum_to_name.size();
  return summary;
}

// The checks of one entry, on the case's own thread: it must have been read,
// decode, carry the identifier it is filed under and be consumed to its last
// byte. Adds the record's map sizes to the totals.
void check_dual_did_mapper(std::uint32_t id, const RecordSummary& summary, SweepTotals& totals) {
  if (summary.read_error) {
    case_runner::fail(
        fmt::format("read DualDidMapper {}: {}", format_identifier(id), summary.read_error->display()));
  }
  if (summary.parse_error) {
    case_runner::fail(fmt::format("parse DualDidMapper {} ({} bytes): {}", format_identifier(id),
                                  summary.length, summary.parse_error->display()));
  }
  // The messages are built only when a check fails: a sweep over thousands of
  // records formats nothing on the way.
  case_runner::assert_eq(summary.record_id, id, [id] {
    return fmt::format("DualDidMapper {} self-id mismatch", format_identifier(id));
  });
  const std::size_t consumed = summary.consumed;
  case_runner::assert_eq(consumed, summary.length, [id, consumed, length = summary.length] {
    return fmt::format("DualDidMapper {} parser stopped at {} of {}", format_identifier(id),
                       consumed, length);
  });
  totals.id_entries += summary.id_entries;
  totals.name_entries += summary.name_entries;
}

// Helper threads for reading and decoding: one per processor, since the case
// thread mostly waits for them. Each holds at most one record at a time.
std::size_t decoding_threads(std::size_t records) {
  const std::size_t processors = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  return records < 2 ? 0 : std::min(processors, records);
}

// How many summaries may wait for the case thread. A summary is a few words
// (the record and its bytes are gone by then), so the window is wide: with
// only one result per helper, a helper that finished a small record had to
// wait for the other's large one before it could start the next, and records
// differ several times over in size and in whether they are compressed.
// Bounded all the same, so a failure early in a long sweep wastes little work.
std::size_t summaries_ahead(std::size_t helpers) {
  constexpr std::size_t kSummariesPerHelper = 32;
  return helpers * kSummariesPerHelper;
}

// The identifiers the archive's kind types as DualDidMapper, ascending.
// Where the kind types by the top byte, only that byte's stretch of the
// directory (which is sorted by identifier) is looked at: a million-entry
// directory would otherwise be read through once more just to be classified.
std::vector<std::uint32_t> dual_did_mapper_ids(const wrenfallow::dat::DatDatabase& dat) {
  using wrenfallow::dat::DatFileType;
  const wrenfallow::dat::DatKind dat_kind = dat.dat_kind();
  const wrenfallow::dat::FileMap& files = dat.files();
  auto first = files.begin();
  auto last = files.end();
  if (const auto range = DatFileType(DatFileType::DualDataIDMapper).id_range_in_dat(dat_kind)) {
    first = files.lower_bound(range->first);
    if (range->last != UINT32_MAX) last = files.lower_bound(range->last + 1);
  }
  std::vector<std::uint32_t> ids;
  for (auto it = first; it != last; ++it) {
    const std::uint32_t id = it->first;
    if (DatFileType::from_id_in_dat(id, dat_kind) == DatFileType::DualDataIDMapper) {
      ids.push_back(id);
    }
  }
  std::ranges::sort(ids);
  return ids;
}

// The sweep over an archive that was found. Every failure ends the case
// through a failed check; the archive is closed when `dat` goes out of scope,
// on failure as on success.
void sweep_dual_did_mappers(const std::filesystem::path& dat_path) {
  auto opened = wrenfallow::dat::DatDatabase::open(dat_path);
  if (!opened) case_runner::fail("open portal.dat: " + opened.error().debug());
  const wrenfallow::dat::DatDatabase& dat = *opened;

  const std::vector<std::uint32_t> ids = dual_did_mapper_ids(dat);
  if (ids.empty()) case_runner::fail("expected at least one DualDidMapper record in portal.dat");

  // Entries are read and decoded ahead on helper threads and checked here in
  // ascending order, so the first failure reported is the lowest identifier
  // that fails, as in a one-by-one sweep.
  const std::size_t helpers = decoding_threads(ids.size());
  // A record's names are allocated and freed by the helper that decodes it,
  // a few hundred thousand at a time: they come from its own small-block
  // lists.
  OrderedWorkers<RecordSummary> summaries(ids.size(), helpers, summaries_ahead(helpers), [&](std::size_t i) {
    const wrenfallow::small_blocks::PoolingScope pooling;
    return summarize_dual_did_mapper(dat, ids[i]);
  });
  SweepTotals totals;
  for (const std::uint32_t id : ids) check_dual_did_mapper(id, summaries.take(), totals);
  case_runner::print_stdout(fmt::format(
      "Parsed {} DualDidMapper records, {} total id entries, {} total name entries\n", ids.size(),
      totals.id_entries, totals.name_entries));
}

}  // namespace

void all_retail_dual_did_mappers_parse() {
  const std::optional<std::filesystem::path> dat_path = common::get_portal_dat_path();
  if (!dat_path) {
    case_runner::print_stdout("Skipping DualDidMapper parity: portal.dat not found\n");
    return;
  }
  sweep_dual_did_mappers(*dat_path);
}

namespace motion_tests = common::motion_command_names::tests;

constexpr std::array<CaseDescriptor, 4> CASE_REGISTRY = {
    integration_case("all_retail_dual_did_mappers_parse", PARITY_SOURCE, 14, 4, 37,
                     &all_retail_dual_did_mappers_parse),
    integration_case("common::motion_command_names::tests::classify_known_commands", MOTION_SOURCE,
                     577, 8, 31, &motion_tests::classify_known_commands),
    integration_case("common::motion_command_names::tests::lookup_known_commands", MOTION_SOURCE,
                     565, 8, 29, &motion_tests::lookup_known_commands),
    integration_case(
        "common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search",
        MOTION_SOURCE, 551, 8, 50, &motion_tests::table_is_strictly_sorted_for_binary_search),
};

void run_parity_program() {
  // Before the runner starts any thread: the settings are process-wide.
  wrenfallow::keep_freed_heap_memory();
  case_runner::test_main(CASE_REGISTRY);
}
