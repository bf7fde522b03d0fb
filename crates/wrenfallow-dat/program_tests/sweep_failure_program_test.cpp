// The built parity program's sweep on archives that fail it, one fixture per
// way of failing: the exact failure report in the run's output, the check
// that raised it, and exit status 101.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_archives.hpp"
#include "test_harness/scratch_directory.hpp"
#include "sweep_run.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace parity_tests {

using test_harness::ScratchDirectory;
namespace {

namespace fs = std::filesystem;

// Which kind of check in the sweep's source must have raised the failure.
enum class RaisedBy { Fail, EqualityCheck };

// One way to fail: a name that also becomes the test's name, a function that writes the archive
// into the scratch directory and returns its path, the message expected inside the failure report,
// and the kind of call in the sweep's source that must have raised it.
struct FailureCase {
  const char* name;
  fs::path (*make_archive)(const fs::path& dir);
  std::string message;
  RaisedBy raised_by;
};

// Lets gtest print a case by its name instead of its bytes when a parameterized test fails.
std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

// ---- Expected texts ----------------------------------------------------------

std::string repeated(std::string_view piece, int times) {
  // Concatenates `times` copies of the piece; a count of zero or less gives an empty string.
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The record reader's text for a failed field: the framed backtrace block
// with one frame, bold switched on and off around the messages.
std::string field_failure_chain(std::string_view error, std::string_view frame, int line) {
  // Escape codes for bold on (ESC [1m) and normal intensity (ESC [22m). The expected text needs
  // each exactly where the reader's output places them, including the doubled pairs below.
  const std::string bold = "\x1b[1m";
  const std::string plain = "\x1b[22m";
  // Top border: 20 heavy lines, the 13-character "┅ Backtrace ┅" label and 20 more, 53 in all, so
  // the bottom border's 53 heavy lines give it the same width.
  std::string text = "\n \u257A" + repeated("\u2501", 20) + "\u2505 Backtrace \u2505" +
                     repeated("\u2501", 20) + "\u2578\n\n";
  text += " 0: " + bold + bold + "Error: " + std::string(error) + plain + "\n" + std::string(11, ' ') +
          bold + std::string(frame) + plain + plain + "\n";
  // The frame's source position, with the line number each case passes for the field that failed.
  text += "     at crates/wrenfallow-dat/src/lib:" + std::to_string(line) + "\n";
  text += "\n \u257A" + repeated("\u2501", 53) + "\u2578\n\n";
  return text;
}

std::string open_failure_in_field(std::string_view error, std::string_view frame, int line) {
  // An open failure inside a header or entry field: the backtrace chain is wrapped as the open
  // error for portal.dat.
  return "open portal.dat: BinRead(" + field_failure_chain(error, frame, line) + ")";
}

// ---- Fixtures ----------------------------------------------------------------

constexpr std::uint32_t kFirst = 0x27000001;

writer::ArchiveContents portal_with(std::vector<writer::Entry> entries) {
  // Only the entries are set, so the header keeps its defaults unless a case changes them.
  writer::ArchiveContents contents;
  contents.entries = std::move(entries);
  return contents;
}

fs::path write_raw(const fs::path& dir, const std::vector<char>& bytes) {
  // Always named portal.dat, because every expected open message names that file; an empty byte
  // vector writes an empty file.
  const fs::path path = dir / "portal.dat";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Four counts of zero give a record carrying just its own identifier.
writer::DualDidMapperEntries empty_record(std::uint32_t id) { return record_with_sizes(id, 0, 0, 0, 0); }

// The encoded record followed by `extra` zero bytes the decoder never reads.
std::vector<std::uint8_t> with_trailing(const writer::DualDidMapperEntries& record, std::size_t extra) {
  std::vector<std::uint8_t> bytes = encoded(record);
  // Zero bytes are appended after the encoded record, so the decoder finishes early and the
  // sweep's end-of-input check sees more bytes than were read.
  bytes.resize(bytes.size() + extra, 0);
  return bytes;
}

// A record of (0, 1, 0, 0) entries whose 25 bytes are cut inside the name
// after 16 bytes.
std::vector<std::uint8_t> cut_inside_a_name() {
  std::vector<std::uint8_t> bytes = encoded(record_with_sizes(kFirst, 0, 1, 0, 0));
  // Checks that the encoder still gives 25 bytes for this shape, then keeps the first 16, which
  // end inside the one name.
  EXPECT_EQ(bytes.size(), 25u) << "fixture precondition";
  bytes.resize(16);
  return bytes;
}

// A record of exactly 38 bytes (two client ids and the five-byte name
// "Épée!" in windows-1252) followed by two bytes the decoder leaves.
std::vector<std::uint8_t> thirty_eight_of_forty() {
  writer::DualDidMapperEntries record = empty_record(kFirst);
  record.client_enum_to_id = {{1, 0x06000001}, {2, 0x06000002}};
  // The literal is split after \xE9 so that the following e is a letter and not a further hex
  // digit of the escape.
  record.client_enum_to_name = {{1, "\xC9p\xE9" "e!"}};
  // 38 encoded bytes plus the two trailing ones give the 40 of "stopped at 38 of 40".
  EXPECT_EQ(encoded(record).size(), 38u) << "fixture precondition";
  return with_trailing(record, 2);
}

// The stored header of a portal archive whose root node is at `root`, and
// nothing after it: a node there lies past the end of the file.
std::vector<char> header_only(std::uint32_t root) {
  // All bytes start at zero. At offsets 320, 324, 332 and 352 the fields get magic 0x5442, block
  // size 1024, dataset 1 and the root offset, the header values the sample archive tests expect.
  std::vector<char> bytes(400, 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    // Stores v little-endian: byte i is v shifted right by 8·i bits, cut to its low eight bits by
    // the char conversion.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(320, 0x5442);
  put(324, 1024);
  put(332, 1);
  // The file is only 400 bytes long, so a root of 1024 lies beyond the end and reading the node
  // fails with an I/O error instead of a field error.
  put(352, root);
  return bytes;
}

// Grouped by the stage where the sweep fails: opening, finding records, reading bytes, decoding,
// the identifier check, the end-of-input check, and order across several failing records.
const FailureCase kFailureCases[] = {
    // The archive cannot be opened.
    {"empty_file",
     [](const fs::path& dir) { return write_raw(dir, {}); },
     open_failure_in_field("failed to fill whole buffer", "While parsing field 'magic' in DatHeader",
                           176),
     RaisedBy::Fail},
    {"header_cut_in_file_size",
     [](const fs::path& dir) { return write_raw(dir, std::vector<char>(330, 0)); },
     open_failure_in_field("failed to fill whole buffer",
                           "While parsing field 'file_size' in DatHeader", 178),
     RaisedBy::Fail},
    {"a_directory_instead_of_a_file",
     [](const fs::path& dir) {
       // A directory stands where the file should be. The expected failure is a read error on the
       // header's first field, magic.
       fs::create_directory(dir / "portal.dat");
       return dir / "portal.dat";
     },
     open_failure_in_field("Is a directory (os error 21)", "While parsing field 'magic' in DatHeader",
                           176),
     RaisedBy::Fail},
    {"root_node_past_the_end",
     [](const fs::path& dir) { return write_raw(dir, header_only(1024)); },
     "open portal.dat: Io(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })",
     RaisedBy::Fail},
    {"node_claiming_62_entries",
     [](const fs::path& dir) {
       writer::ArchiveBuilder builder;
       writer::DirectoryNode node;
       // The node claims 62 entries while the builder writes none, so reading them runs out of
       // bytes at an entry's bit_flags field.
       node.entry_count = 62;
       builder.header().root_offset = writer::Location(builder.add_node(node));
       auto image = builder.build();
       EXPECT_TRUE(image.has_value());
       const fs::path path = dir / "portal.dat";
       EXPECT_TRUE(image->write_to(path).has_value());
       return path;
     },
     open_failure_in_field("failed to fill whole buffer",
                           "While parsing field 'bit_flags' in DatFileEntry", 222),
     RaisedBy::Fail},

    // The archive holds no record of the type.
    {"cell_archive",
     [](const fs::path& dir) {
       writer::ArchiveContents contents = portal_with({mapper_entry(kFirst, empty_record(kFirst))});
       // The record is stored, but with block size 256 and dataset 2 in place of 1024 and 1 the
       // sweep reports that it found none.
       contents.header.block_size = 256;
       contents.header.dataset = 2;
       return write_fixture(dir, contents);
     },
     "expected at least one DualDidMapper record in portal.dat", RaisedBy::Fail},
    {"portal_archive_of_neighbouring_types",
     [](const fs::path& dir) {
       // The prefixes 0x26, 0x28 and 0x06 all differ from 0x27, so none counts as a DualDidMapper
       // record.
       return write_fixture(dir, portal_with({bytes_entry(0x26000001, {1, 2, 3}),
                                              bytes_entry(0x28000001, {4, 5, 6}),
                                              bytes_entry(0x06000001, {7, 8, 9})}));
     },
     "expected at least one DualDidMapper record in portal.dat", RaisedBy::Fail},
    {"empty_directory",
     [](const fs::path& dir) { return write_fixture(dir, portal_with({})); },
     "expected at least one DualDidMapper record in portal.dat", RaisedBy::Fail},
    {"unknown_kind_with_only_a_landblock_suffix",
     [](const fs::path& dir) {
       writer::ArchiveContents contents = portal_with({mapper_entry(0x2700FFFF, empty_record(0x2700FFFF))});
       // With the magic zeroed the header no longer carries the portal value, and even this 0x27
       // entry is not counted.
       contents.header.magic = 0;
       return write_fixture(dir, contents);
     },
     "expected at least one DualDidMapper record in portal.dat", RaisedBy::Fail},

    // An entry's bytes cannot be read.
    {"chain_linked_past_the_end",
     [](const fs::path& dir) {
       writer::Entry entry = mapper_entry(kFirst, empty_record(kFirst));
       // The entry claims 3000 bytes while its chain's last link points at the end of the file, so
       // reading its bytes runs out.
       entry.size = 3000;
       entry.chain.last_link = writer::Location::end_of_file();
       return write_fixture(dir, portal_with({std::move(entry)}));
     },
     "read DualDidMapper 0x27000001: IO error: failed to fill whole buffer", RaisedBy::Fail},

    // An entry does not decode.
    {"empty_entry",
     [](const fs::path& dir) { return write_fixture(dir, portal_with({bytes_entry(kFirst, {})})); },
     "parse DualDidMapper 0x27000001 (0 bytes): failed to fill whole buffer", RaisedBy::Fail},
    {"cut_before_the_first_count",
     [](const fs::path& dir) {
       // The first four bytes are kFirst in little-endian order, so the identifier would match;
       // the one byte after them cannot fill the first count.
       return write_fixture(dir, portal_with({bytes_entry(kFirst, {0x01, 0x00, 0x00, 0x27, 0x05})}));
     },
     "parse DualDidMapper 0x27000001 (5 bytes): failed to fill whole buffer", RaisedBy::Fail},
    {"cut_inside_a_name",
     [](const fs::path& dir) {
       return write_fixture(dir, portal_with({bytes_entry(kFirst, cut_inside_a_name())}));
     },
     "parse DualDidMapper 0x27000001 (16 bytes): failed to fill whole buffer", RaisedBy::Fail},
    {"compressed_and_cut_inside_a_name",
     [](const fs::path& dir) {
       // The same 16 bytes as the case above, but stored compressed. The report gives the same 16
       // bytes, the length after decompression.
       return write_fixture(dir, portal_with({bytes_entry(kFirst, cut_inside_a_name(), true)}));
     },
     "parse DualDidMapper 0x27000001 (16 bytes): failed to fill whole buffer", RaisedBy::Fail},
    {"count_far_beyond_the_input",
     [](const fs::path& dir) {
       // After the identifier, the bytes give a count far larger than the remaining input, and the
       // report is the same short-read failure, naming 9 bytes.
       return write_fixture(
           dir, portal_with({bytes_entry(kFirst, {0x01, 0x00, 0x00, 0x27, 0x00, 0xFF, 0xFF, 0xFF, 0xFF})}));
     },
     "parse DualDidMapper 0x27000001 (9 bytes): failed to fill whole buffer", RaisedBy::Fail},

    // The record names another identifier.
    {"self_id_mismatch",
     [](const fs::path& dir) {
       // The record names 0x27000009 but is filed under 0x27000001; the message prints both in
       // decimal, 654311433 and 654311425.
       return write_fixture(dir, portal_with({mapper_entry(kFirst, record_with_sizes(0x27000009, 1, 1, 0, 0))}));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 self-id mismatch\n"
     "  left: 654311433\n right: 654311425",
     RaisedBy::EqualityCheck},
    {"self_id_mismatch_wins_over_trailing_bytes",
     [](const fs::path& dir) {
       // The record both names another identifier and has five trailing bytes. The expected
       // message shows that the identifier check comes first.
       return write_fixture(dir, portal_with({bytes_entry(kFirst, with_trailing(empty_record(0x27000009), 5))}));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 self-id mismatch\n"
     "  left: 654311433\n right: 654311425",
     RaisedBy::EqualityCheck},
    {"identifier_in_upper_case_hexadecimal",
     [](const fs::path& dir) {
       // The message writes the entry's identifier 0x27000A1B in upper-case hex, while right holds
       // it in decimal, 654314011, and left holds the record's zero.
       return write_fixture(dir, portal_with({mapper_entry(0x27000A1B, empty_record(0))}));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000A1B self-id mismatch\n"
     "  left: 0\n right: 654314011",
     RaisedBy::EqualityCheck},

    // The decoder stops before the end.
    {"parser_stopped_at_38_of_40",
     [](const fs::path& dir) {
       return write_fixture(dir, portal_with({bytes_entry(kFirst, thirty_eight_of_forty())}));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 parser stopped at 38 of 40\n"
     "  left: 38\n right: 40",
     RaisedBy::EqualityCheck},
    {"compressed_record_with_a_trailing_byte",
     [](const fs::path& dir) {
       // An empty record encodes to 12 bytes, and one trailing byte makes 13. Storing it
       // compressed shows that the check counts bytes after decompression.
       return write_fixture(dir, portal_with({bytes_entry(kFirst, with_trailing(empty_record(kFirst), 1), true)}));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 parser stopped at 12 of 13\n"
     "  left: 12\n right: 13",
     RaisedBy::EqualityCheck},

    // Identifiers are checked in ascending order and the first failure ends
    // the sweep.
    {"lowest_of_two_failing_identifiers",
     [](const fs::path& dir) {
       // 0x27000002 has a self-id mismatch and 0x27000001 a trailing byte. They are written
       // highest first, yet the report is still 0x27000001's.
       return write_fixture(dir, portal_with({
                                     bytes_entry(0x27000002, with_trailing(empty_record(0x27000009), 0)),
                                     bytes_entry(0x27000001, with_trailing(empty_record(0x27000001), 1)),
                                 }));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 parser stopped at 12 of 13\n"
     "  left: 12\n right: 13",
     RaisedBy::EqualityCheck},
    {"first_failure_after_a_passing_record",
     [](const fs::path& dir) {
       // 0x27000001 passes with counts 3, 2, 4 and 1, and 0x27000002 fails its self-id check. The
       // empty 0x27000003 would fail to decode but is never reached, since the first failure ends
       // the sweep.
       return write_fixture(dir, portal_with({
                                     bytes_entry(0x27000003, {}),
                                     mapper_entry(0x27000002, empty_record(0x27000007)),
                                     mapper_entry(0x27000001, record_with_sizes(0x27000001, 3, 2, 4, 1)),
                                 }));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000002 self-id mismatch\n"
     "  left: 654311431\n right: 654311426",
     RaisedBy::EqualityCheck},
    {"lowest_of_many_failing_identifiers",
     [](const fs::path& dir) {
       // Filed in descending order across several directory nodes, so
       // neither the writer's nor the directory's order puts the lowest first.
       std::vector<writer::Entry> entries;
       // Counts down from kFirst + 199 to kFirst, giving 200 records that each name 0. kFirst is
       // far above zero, so the unsigned decrement below it cannot wrap and the loop ends.
       for (std::uint32_t id = kFirst + 199; id >= kFirst; --id) {
         entries.push_back(mapper_entry(id, empty_record(0)));
       }
       return write_fixture(dir, portal_with(std::move(entries)));
     },
     "assertion `left == right` failed: DualDidMapper 0x27000001 self-id mismatch\n"
     "  left: 0\n right: 654311425",
     RaisedBy::EqualityCheck},
};

// The source line a failure report points at, read from the sweep's source.
std::string sweep_source_line(std::size_t line) {
  // WRENFALLOW_SOURCE_ROOT is a build definition giving the source tree, so the line is read from
  // the sweep's source file.
  std::ifstream source(fs::path(WRENFALLOW_SOURCE_ROOT) / "crates/wrenfallow-dat/tests/dual_did_mapper_parity.cpp");
  std::string text;
  // Reads lines until the wanted one. getline clears the string before reading, so a line number
  // past the end gives an empty string, which then fails the check in the test.
  for (std::size_t n = 1; n <= line && std::getline(source, text); ++n) {
  }
  return text;
}

class SweepFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SweepFailure, ReportsTheFailedCheckAndExits101) {
  const FailureCase& c = GetParam();
  const ScratchDirectory scratch;
  // Each run gets a fresh scratch directory, so cases cannot see each other's portal.dat.
  const fs::path archive = c.make_archive(scratch.path());

  // Output is not shown live; the report is taken from the captured run.
  const ProcessRun run = run_sweep_on(archive, /*show_output=*/false);

  ASSERT_EQ(run.spawn_error, "");
  // Fatal, so no exit status is compared for a run that never finished.
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, kFailureStatus);
  EXPECT_EQ(run.err, "");
  const test_harness::SourcePosition report = masked_sweep_report(run);
  // The masked report must equal the full failing report built around the case's message. The
  // source line the report names is kept apart in report.position.
  ASSERT_EQ(report.masked, failing_sweep_report(c.message));

  // That position is parsed as a number, and its line in the sweep's source must contain the
  // expected call, which shows which kind of check raised the failure.
  const std::string line = sweep_source_line(std::stoul(report.position));
  const char* call = c.raised_by == RaisedBy::Fail ? "case_runner::fail(" : "case_runner::assert_eq(";
  EXPECT_NE(line.find(call), std::string::npos) << "the report points at " << report.position << ": " << line;
}

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryWayToFail, SweepFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace parity_tests
