// The built parity program's sweep on archives it passes, and without any
// archive: the exact report, the summary line and exit status 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture_archives.hpp"
#include "portal_variable.hpp"
#include "test_harness/scratch_directory.hpp"
#include "sweep_run.hpp"
#include "wrenfallow/dat/utils/portal_path.hpp"

namespace parity_tests {

using test_harness::ScratchDirectory;
namespace {

namespace fs = std::filesystem;

// The spawn and timeout checks are assertions, so they end this helper at once, because the other
// fields mean nothing for a run that never started or was cut off. The remaining checks are
// expectations, so every field that differs is reported.
void expect_passing_sweep(const ProcessRun& run, std::string_view printed) {
  ASSERT_EQ(run.spawn_error, "");
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Compares the whole masked standard output with the full report built around `printed`, so any
  // extra or missing line fails the case.
  EXPECT_EQ(masked_sweep_report(run).masked, passing_sweep_report(printed));
}

// ---- Archives that pass ----------------------------------------------------------

struct PassingCase {
  // Also used as the gtest parameter name by the generator below, so each name must be unique and
  // made only of letters, digits and underscores.
  const char* name;
  // A captureless lambda converts to this pointer, and each test run calls it to build its
  // contents afresh.
  writer::ArchiveContents (*make_contents)();
  std::string summary;  // counted by hand from the fixture
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const PassingCase& c) { return os << c.name; }

// Only the entries are set; the header stays as default-constructed unless a case changes it
// afterwards.
writer::ArchiveContents portal_with(std::vector<writer::Entry> entries) {
  writer::ArchiveContents contents;
  contents.entries = std::move(entries);
  return contents;
}

// Entries of other types whose bytes are no DualDidMapper record: the sweep
// passes only if it leaves them alone.
std::vector<writer::Entry> neighbours(std::uint32_t count) {
  // The top byte of each id cycles through these four prefixes and the low bits hold i + 1; for
  // example, i = 5 gives 0x06000006. Every third entry (i = 0, 3, 6, ...) gets the flag argument.
  static constexpr std::uint32_t kPrefixes[] = {0x01, 0x06, 0x26, 0x28};
  std::vector<writer::Entry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t id = (kPrefixes[i % 4] << 24) | (i + 1);
    entries.push_back(bytes_entry(id, {0xDE, 0xAD, static_cast<std::uint8_t>(i)}, i % 3 == 0));
  }
  return entries;
}

// Totals follow from record_with_sizes(id, a, b, c, d): id entries are a + c and name entries are
// b + d. For two_records this gives 3 + 4 + 0 + 5 = 12 id entries and 2 + 1 + 0 + 5 = 8 name
// entries.
const PassingCase kPassingCases[] = {
    {"two_records",
     [] {
       return portal_with({mapper_entry(0x27000001, record_with_sizes(0x27000001, 3, 2, 4, 1)),
                           mapper_entry(0x27000002, record_with_sizes(0x27000002, 0, 0, 5, 5))});
     },
     "Parsed 2 DualDidMapper records, 12 total id entries, 8 total name entries\n"},
    {"repeated_keys_count_once",
     [] {
       writer::DualDidMapperEntries record = record_with_sizes(0x27000001, 0, 0, 0, 1);
       // The keys 7, 7 and 8 count as 2 id entries, since a repeated key counts once.
       record.client_enum_to_id = {{7, 0x06000001}, {7, 0x06000002}, {8, 0x06000003}};
       // Both pairs share key 1 and so count as 1 name entry; with the one entry from the record's
       // last size, the total is 2.
       record.client_enum_to_name = {{1, "Dague"}, {1, "Lanze"}};
       return portal_with({mapper_entry(0x27000001, record)});
     },
     "Parsed 1 DualDidMapper records, 2 total id entries, 2 total name entries\n"},
    {"records_without_entries",
     [] {
       // The second record passes the flag, so an empty record is covered both ways.
       return portal_with({mapper_entry(0x27000001, record_with_sizes(0x27000001, 0, 0, 0, 0)),
                           mapper_entry(0x27000002, record_with_sizes(0x27000002, 0, 0, 0, 0), true)});
     },
     "Parsed 2 DualDidMapper records, 0 total id entries, 0 total name entries\n"},
    {"compressed_records_in_a_deep_directory",
     [] {
       // The 4000 neighbours need at least 66 directory nodes of 61 entries each, so the records
       // sit in a multi-level tree. Their totals are 120 + 0 + 10 + 10 + 300 + 200 = 640 id
       // entries and 80 + 40 + 10 + 10 + 0 + 100 = 240 name entries.
       std::vector<writer::Entry> entries = neighbours(4000);
       entries.push_back(mapper_entry(0x27000001, record_with_sizes(0x27000001, 120, 80, 0, 40), true));
       entries.push_back(mapper_entry(0x27000002, record_with_sizes(0x27000002, 10, 10, 10, 10)));
       entries.push_back(mapper_entry(0x27000003, record_with_sizes(0x27000003, 300, 0, 200, 100), true));
       return portal_with(std::move(entries));
     },
     "Parsed 3 DualDidMapper records, 640 total id entries, 240 total name entries\n"},
    {"suffix_ffff_counts_in_a_portal_archive",
     [] {
       // The id ending in FFFF is counted here as a record like any other.
       return portal_with({mapper_entry(0x27000001, record_with_sizes(0x27000001, 1, 0, 0, 0)),
                           mapper_entry(0x2700FFFF, record_with_sizes(0x2700FFFF, 0, 0, 0, 1))});
     },
     "Parsed 2 DualDidMapper records, 1 total id entries, 1 total name entries\n"},
    {"local_archive",
     [] {
       writer::ArchiveContents contents = portal_with({mapper_entry(0x27000001, record_with_sizes(0x27000001, 2, 1, 0, 0))});
       // Dataset 5 is neither 1 nor 2, so dat_kind gives Local for any block size, provided the
       // signature matches.
       contents.header.dataset = 5;
       return contents;
     },
     "Parsed 1 DualDidMapper records, 2 total id entries, 1 total name entries\n"},
    {"unknown_kind_leaves_landblock_suffixes_out",
     [] {
       // The summary counts only the first entry, so the sweep passes only if it skips the two
       // one-byte entries ending in FFFF and FFFE rather than parsing them.
       writer::ArchiveContents contents = portal_with({
           mapper_entry(0x27000001, record_with_sizes(0x27000001, 1, 1, 1, 1)),
           bytes_entry(0x2700FFFF, {0xFF}),
           bytes_entry(0x2700FFFE, {0xFF}),
       });
       contents.header.magic = 0x1234;
       return contents;
     },
     "Parsed 1 DualDidMapper records, 2 total id entries, 2 total name entries\n"},
};

class SweepPasses : public ::testing::TestWithParam<PassingCase> {};

TEST_P(SweepPasses, PrintsTheTotalsAndExitsZero) {
  const PassingCase& c = GetParam();
  const ScratchDirectory scratch;
  // Each case writes its own archive into its own scratch directory and names it to the program
  // through the variable.
  const fs::path archive = write_fixture(scratch.path(), c.make_contents());
  expect_passing_sweep(run_sweep_on(archive, /*show_output=*/true), c.summary);
}

// The generator names each instance after its case's name.
INSTANTIATE_TEST_SUITE_P(Archives, SweepPasses, ::testing::ValuesIn(kPassingCases),
                         [](const ::testing::TestParamInfo<PassingCase>& info) { return info.param.name; });

// The hand-counted totals above agree with counting the fixture's entries.
TEST(SweepPasses, HandCountedTotalsMatchTheFixtures) {
  // Only the first case is recomputed this way, from the same sizes under different record ids.
  EXPECT_EQ(summary_line({record_with_sizes(1, 3, 2, 4, 1), record_with_sizes(2, 0, 0, 5, 5)}),
            kPassingCases[0].summary);
}

// ---- No archive ----------------------------------------------------------------

// True when the checkout holds an archive at the default location, which the
// program would find whatever the variable says.
bool default_archive_present() {
  // Clears the variable while `saved` is held, so the lookup can only find the default location.
  const parity_tests::SavedPortalVariable saved;
  (void)parity_tests::set_portal_variable(std::nullopt);
  return wrenfallow::dat::get_portal_dat_path().has_value();
}

TEST(SweepWithoutArchive, PrintsTheNoticeAndPasses) {
  if (default_archive_present()) {
    GTEST_SKIP() << "an archive sits at the default location (dats/portal.dat of this checkout); "
                    "the program would sweep it instead of printing the notice";
  }
  const ScratchDirectory scratch;
  struct Setting {
    const char* what;
    std::vector<EnvironmentSetting> environment;
  };
  // Each setting must lead to the notice: no variable, an empty one, a missing file in an existing
  // folder, and a path under a missing folder.
  const Setting settings[] = {
      {"variable unset", {}},
      {"variable empty", {{"WRENFALLOW_PORTAL_DAT", ""}}},
      {"missing file", {{"WRENFALLOW_PORTAL_DAT", (scratch.path() / "portal.dat").string()}}},
      {"missing folder", {{"WRENFALLOW_PORTAL_DAT", (scratch.path() / "no/such/portal.dat").string()}}},
  };
  for (const Setting& s : settings) {
    // Labels any failure with the setting that produced it.
    SCOPED_TRACE(s.what);
    expect_passing_sweep(run_sweep(s.environment, /*show_output=*/true),
                         "Skipping DualDidMapper parity: portal.dat not found\n");
  }
}

}  // namespace
}  // namespace parity_tests
