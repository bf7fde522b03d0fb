// The generated sample archive: the file the build bundles is exactly what
// the generator makes, it looks like a client's portal archive, and the
// parity program passes on it with the totals its records hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_archives.hpp"
#include "portal_like_archive.hpp"
#include "sweep_run.hpp"
#include "test_harness/scratch_directory.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/lib.hpp"

namespace parity_tests {
namespace {

namespace fs = std::filesystem;
namespace sample = wrenfallow::dat::sample;
using wrenfallow::dat::DatDatabase;

// Path of the archive the build bundles, fixed at compile time by the SAMPLE_ARCHIVE_PATH
// definition; every test of the bundled file reads it.
const fs::path kSampleArchive = SAMPLE_ARCHIVE_PATH;

// Reads the file in binary through stream iterators, so there is no newline translation; a file
// that cannot be opened yields an empty vector rather than an error.
std::vector<std::uint8_t> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the generator and then the archive writer. A failure in either step records a non-fatal
// test failure and returns an empty vector, so the caller's comparison fails instead of
// dereferencing an empty result.
std::vector<std::uint8_t> generated_bytes(const sample::ArchiveShape& shape) {
  auto contents = sample::portal_like_archive(shape);
  EXPECT_TRUE(contents.has_value()) << contents.error();
  if (!contents) return {};
  auto image = writer::build_archive(*contents);
  EXPECT_TRUE(image.has_value()) << image.error().message;
  return image ? image->bytes : std::vector<std::uint8_t>{};
}

// ---- The bundled file ----------------------------------------------------------

TEST(SampleArchive, BundledFileIsWhatTheGeneratorMakes) {
  // Fatal, so the comparison below never runs against a missing file, whose empty read could
  // otherwise look like a generator failure.
  ASSERT_TRUE(fs::exists(kSampleArchive)) << kSampleArchive << " is missing: build the sample_archive target";
  // The build made the file in another process; equal bytes show that
  // nothing in the generator depends on the run (time, addresses, hash order).
  EXPECT_TRUE(read_whole_file(kSampleArchive) == generated_bytes(sample::kSampleShape));
}

TEST(SampleArchive, LooksLikeAPortalArchive) {
  auto opened = DatDatabase::open(kSampleArchive);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  const DatDatabase& dat = *opened;

  // The header must carry magic 0x5442, blocks of 1024 bytes and dataset 1, and the archive must
  // classify as Portal.
  EXPECT_EQ(dat.header().magic, 0x5442u);
  EXPECT_EQ(dat.header().block_size, 1024u);
  EXPECT_EQ(dat.header().dataset, 1u);
  EXPECT_EQ(dat.dat_kind(), wrenfallow::dat::DatKind::Portal);
  // The directory holds exactly as many entries as the shape asks for.
  EXPECT_EQ(dat.files().size(), sample::kSampleShape.entries);

  // The top byte of an identifier is its type prefix. Thirty or more distinct prefixes show that
  // entries are spread over many types rather than filling one.
  std::set<std::uint32_t> prefixes;
  for (const auto& [id, entry] : dat.files()) prefixes.insert(id >> 24);
  EXPECT_GE(prefixes.size(), 30u) << "resources of many types";
  EXPECT_TRUE(dat.files().contains(0xFFFF0001)) << "the iteration entry";

  // A directory of several levels: the root node has children.
  auto root = dat.read_file_data(dat.header().root_offset, 1716);
  // Reading the root node at the header's root offset must succeed before its first field is
  // examined.
  ASSERT_TRUE(root.has_value());
  wrenfallow::dat::ByteCursor first_branch(*root);
  // The first four bytes of the root node are read as a little-endian number that must be
  // non-zero. value_or(0) turns a short read into the same failure as a zero.
  EXPECT_NE(first_branch.read_u32_le().value_or(0), 0u);
}

TEST(SampleArchive, HoldsRealisticDualDidMapperRecords) {
  auto opened = DatDatabase::open(kSampleArchive);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  // Counters over the prefix 0x27 records, the DualDidMapper type, gathered in one pass over the
  // directory.
  std::uint32_t records = 0;
  std::uint32_t compressed = 0;
  bool spans_blocks = false;
  bool has_accented_name = false;
  for (const auto& [id, entry] : opened->files()) {
    if (id >> 24 != 0x27) continue;
    ++records;
    compressed += entry.is_compressed() ? 1 : 0;
    // An entry larger than 1020 bytes counts as spanning blocks. At least one must, so that
    // reading across blocks is exercised.
    spans_blocks = spans_blocks || entry.size > 1020;
    auto bytes = opened->get_file(id);
    ASSERT_TRUE(bytes.has_value());
    wrenfallow::dat::ByteCursor cursor(*bytes);
    // Each record must decode in full, and its four maps together must hold at least 100 entries.
    auto record = wrenfallow::dat::DualDidMapper::read_le(cursor);
    ASSERT_TRUE(record.has_value());
    const std::size_t entries = record->client_enum_to_id.size() + record->client_enum_to_name.size() +
                                record->server_enum_to_id.size() + record->server_enum_to_name.size();
    EXPECT_GE(entries, 100u) << "record " << id;
    for (const auto& [key, name] : record->client_enum_to_name) {
      // The literal is UTF-8, so a match shows that a name stored in windows-1252 was converted on
      // reading.
      has_accented_name = has_accented_name || name.starts_with("\u00C9p\u00E9e");  // Épée
    }
  }
  EXPECT_EQ(records, sample::kSampleShape.mapper_records);
  // Together with the next check, this shows that some records are compressed and some are not, so
  // both read paths run.
  EXPECT_GT(compressed, 0u);
  EXPECT_LT(compressed, records);
  EXPECT_TRUE(spans_blocks);
  EXPECT_TRUE(has_accented_name) << "windows-1252 names read back as the accented text";
}

// ---- The program on it ----------------------------------------------------------

TEST(SampleArchive, SweepPrintsTheTotalsOfTheGeneratedRecords) {
  // The expected totals come from the generator's own record list, not from the archive, so a
  // match shows the program read back exactly what was generated.
  const std::string summary = summary_line(sample::dual_did_mapper_records(sample::kSampleShape));
  const ProcessRun run = run_sweep_on(kSampleArchive, /*show_output=*/true);
  ASSERT_EQ(run.spawn_error, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Masking hides the run-dependent parts of the report before it is compared with the passing
  // report built from those totals.
  EXPECT_EQ(masked_sweep_report(run).masked, passing_sweep_report(summary));
}

// Started without arguments, as a user would: all four cases, in parallel,
// results in completion order.
TEST(SampleArchive, ProgramWithoutArgumentsRunsAndPassesEveryCase) {
  // The archive is handed over only through WRENFALLOW_PORTAL_DAT, with an empty argument list.
  const ProcessRun run = run_program(kParityProgram, {}, {{"WRENFALLOW_PORTAL_DAT", kSampleArchive.string()}});
  ASSERT_EQ(run.spawn_error, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");

  std::istringstream lines(run.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // Nine lines: a blank line, the "running" line, four result lines, a blank line, the test-result
  // line and a final blank line from the closing double newline.
  ASSERT_EQ(all.size(), 9u) << run.out;
  EXPECT_EQ(all[0], "");
  EXPECT_EQ(all[1], "running 4 tests");
  std::vector<std::string> results(all.begin() + 2, all.begin() + 6);
  std::ranges::sort(results);
  const std::vector<std::string> expected = {
      "test all_retail_dual_did_mappers_parse ... ok",
      "test common::motion_command_names::tests::classify_known_commands ... ok",
      "test common::motion_command_names::tests::lookup_known_commands ... ok",
      "test common::motion_command_names::tests::table_is_strictly_sorted_for_binary_search ... ok",
  };
  EXPECT_EQ(results, expected);
  // Takes the text from the newline before the summary to the end, so the blank lines around it
  // are compared too; masking replaces the elapsed time with {elapsed}.
  const std::string tail = run.out.substr(run.out.find("\ntest result:"));
  EXPECT_EQ(test_harness::mask_run_details(tail),
            "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in {elapsed}s\n\n");
}

// ---- The generator's shapes -------------------------------------------------------

sample::ArchiveShape shape_of(std::uint32_t entries, std::uint32_t mapper_records,
                              std::uint64_t mapper_bytes = 4096) {
  // Fields other than these three, such as seed and filler, keep their defaults, which the tests
  // below change where needed.
  sample::ArchiveShape shape;
  shape.entries = entries;
  shape.mapper_records = mapper_records;
  shape.mapper_bytes = mapper_bytes;
  return shape;
}

TEST(PortalLikeArchive, RefusesShapesItCannotMeet) {
  struct Refused {
    const char* what = "";
    sample::ArchiveShape shape;
  };
  // Each shape breaks the one limit named by its label, and the generator must return no contents
  // for it.
  const Refused cases[] = {
      {"no room for the iteration entry", shape_of(8, 8)},
      {"fewer entries than records", shape_of(2, 8)},
      {"more records than identifiers", shape_of(70000, 0x10000)},
      {"more entries than it generates", shape_of(4'000'001, 8)},
  };
  for (const Refused& c : cases) {
    // Labels any failure with its case, since all cases share one assertion line.
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(sample::portal_like_archive(c.shape).has_value());
  }
}

TEST(PortalLikeArchive, RecordsComeCloseToTheAskedSize) {
  // What the sweep benchmark relies on when it asks for a volume of records.
  const sample::ArchiveShape shape = shape_of(100, 32, 1 << 20);
  std::size_t total = 0;
  for (const auto& record : sample::dual_did_mapper_records(shape)) total += encoded(record).size();
  EXPECT_GT(total, shape.mapper_bytes * 8 / 10);
  EXPECT_LT(total, shape.mapper_bytes * 12 / 10);
}

// The shared filler is for timing the sweep against a small file: the same
// directory and the same records, only the filler's content is gone. The
// sweep passes on it with the same totals.
TEST(PortalLikeArchive, SharedFillerKeepsTheDirectoryAndTheRecords) {
  const test_harness::ScratchDirectory scratch;
  sample::ArchiveShape shape = shape_of(3000, 8);
  // The lambda writes into the shape it captures by reference, so each call leaves its filler set.
  // After both calls the shape has the Shared filler, which the summary below uses.
  const auto write = [&](sample::Filler filler, const char* name) {
    shape.filler = filler;
    const fs::path path = scratch.path() / name;
    auto contents = sample::portal_like_archive(shape);
    EXPECT_TRUE(contents.has_value());
    // The path is returned even on failure, so the opens further down fail and report it.
    if (!contents) return path;
    auto image = sample::portal_like_image(shape, *contents);
    EXPECT_TRUE(image.has_value()) << image.error();
    if (image) {
      EXPECT_TRUE(image->write_to(path).has_value());
    }
    return path;
  };
  const fs::path portal_path = write(sample::Filler::Portal, "portal.dat");
  const fs::path shared_path = write(sample::Filler::Shared, "shared.dat");
  // The shared-filler file must be under a fifth of the full file's size.
  EXPECT_LT(fs::file_size(shared_path) * 5, fs::file_size(portal_path));

  auto portal = DatDatabase::open(portal_path);
  auto shared = DatDatabase::open(shared_path);
  ASSERT_TRUE(portal.has_value() && shared.has_value());
  ASSERT_EQ(shared->files().size(), portal->files().size());
  for (const auto& [id, entry] : portal->files()) {
    ASSERT_TRUE(shared->files().contains(id)) << id;
    // Only prefix 0x27 records are compared byte for byte; the other entries are filler, whose
    // content differs between the two files.
    if (id >> 24 != 0x27) continue;
    EXPECT_EQ(shared->get_file(id).value(), portal->get_file(id).value()) << id;
  }
  const std::string summary = summary_line(sample::dual_did_mapper_records(shape));
  const ProcessRun run = run_sweep_on(shared_path, /*show_output=*/true);
  ASSERT_EQ(run.spawn_error, "");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(masked_sweep_report(run).masked, passing_sweep_report(summary));
}

TEST(PortalLikeArchive, SeedChangesTheContent) {
  sample::ArchiveShape small = shape_of(300, 2);
  // The same shape with the seed one higher must produce different bytes, showing that the seed
  // reaches the content.
  const std::vector<std::uint8_t> first = generated_bytes(small);
  small.seed += 1;
  EXPECT_FALSE(first == generated_bytes(small));
}

}  // namespace
}  // namespace parity_tests
