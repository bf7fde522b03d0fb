// Every command as a user runs it, on sound and damaged archives: exact
// standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "tool_run.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

// One row of the table: the program's arguments, the exact standard output and standard error
// expected once the fixtures' folder is put in, and the exit status.
struct CommandCase {
  std::string name;
  std::vector<std::string> args;  // "{dir}" is the fixtures' folder
  std::string out;
  std::string err;
  // Rows use 0 for success, 1 when an archive or entry cannot be read or check finds problems, and
  // 2 for usage errors and archives that cannot be opened.
  int status = 0;
};

class Commands : public ToolProgramTest, public testing::WithParamInterface<CommandCase> {};

// Both streams are compared whole, so any change to a message, a column width or a trailing
// newline fails the matching row.
TEST_P(Commands, PrintExactlyWhatIsExpected) {
  const CommandCase& c = GetParam();
  const test_harness::ProcessRun run = run_tool(c.args);
  // An empty spawn_error means the program was started; otherwise the test stops here, since
  // comparing output would mean nothing.
  ASSERT_EQ(run.spawn_error, "");
  // Expected text goes through with_folder, so "{dir}" in a row matches the paths the program
  // prints for this run's folder.
  EXPECT_EQ(run.out, with_folder(c.out, folder()));
  EXPECT_EQ(run.err, with_folder(c.err, folder()));
  EXPECT_EQ(run.exit_status, c.status);
}

// Usage errors end with this line after their own message, as the ls_unknown_type and cat_no_id
// rows show.
const std::string kUsageHint = "Run 'wrenfallow-dat --help' for more information.\n";
// Follows "invalid id 'X': " for text that is neither 0x with 1 to 8 hex digits nor a decimal
// within 32 bits. The rows try "0x", "0X10", "0x123456789", "4294967296", "-1" and "0x12g".
const std::string kIdHint = "write 0x and 1 to 8 hexadecimal digits, or a decimal number\n";
// Follows "invalid id range 'X': " for --id values such as "1-", which has no HIGH, or "0x10-0x5",
// whose LOW is above HIGH.
const std::string kRangeHint =
    "write LOW or LOW-HIGH, each 0x and 1 to 8 hexadecimal digits, or a decimal number, LOW not above HIGH\n";
// The column heading ls prints first, even when no entry is selected, as in ls_nothing_selected.
const std::string kListHeader =
    "ID          TYPE                     OFFSET        SIZE  C  FLAGS        TIMESTAMP     VERSION\n";
// ddm prints each DualDataIDMapper as one JSON object on a line. 654311425 is 0x27000001,
// 100663298 is 0x06000002, map keys are enum numbers written as strings, and "été" checks that
// non-ASCII text passes through.
const std::string kRecord1 =
    R"({"id":654311425,"client_id_numbering_type":5,"client_enum_to_id":{"2":100663298,"10":100663312},)"
    R"("client_name_numbering_type":6,"client_enum_to_name":{"2":"Two","10":"Ten"},"server_id_numbering_type":7,)"
    R"("server_enum_to_id":{},"server_name_numbering_type":8,"server_enum_to_name":{"1":"été"}})";
// The same fields as kRecord1, for 0x27000002 (654311426).
const std::string kRecord2 =
    R"({"id":654311426,"client_id_numbering_type":5,"client_enum_to_id":{"2":100663298,"10":100663312},)"
    R"("client_name_numbering_type":6,"client_enum_to_name":{"2":"Two","10":"Ten"},"server_id_numbering_type":7,)"
    R"("server_enum_to_id":{},"server_name_numbering_type":8,"server_enum_to_name":{"1":"été"}})";
// In faults.dat the record under 0x27000001 names 0x27000009 (654311433). ddm prints it as
// decoded, while check reports the mismatch as a record problem.
const std::string kRecordNamed9 =
    R"({"id":654311433,"client_id_numbering_type":5,"client_enum_to_id":{"2":100663298,"10":100663312},)"
    R"("client_name_numbering_type":6,"client_enum_to_name":{"2":"Two","10":"Ten"},"server_id_numbering_type":7,)"
    R"("server_enum_to_id":{},"server_name_numbering_type":8,"server_enum_to_name":{"1":"été"}})";
// The library's text for a header field that cannot be read.
std::string header_field_text(const std::string& failure, const std::string& field, int line) {
  // Rebuilds the library's multi-line text for a header field that fails to read, including its
  // bold escape sequences and box-drawing rules, so it can be compared byte for byte. The field
  // and line differ with the failing read: magic at 176 for a folder, file_size at 178 for a cut
  // header.
  return "Binary read error: \n"
         " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
         "\n"
         " 0: \x1b[1m\x1b[1mError: " + failure + "\x1b[22m\n"
         "           \x1b[1mWhile parsing field '" + field + "' in DatHeader\x1b[22m\x1b[22m\n"
         "     at crates/wrenfallow-dat/src/lib:" + std::to_string(line) + "\n"
         "\n"
         " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n"
         "\n";
}
// A header cut inside its third field.
const std::string kCutHeaderText = header_field_text("failed to fill whole buffer", "file_size", 178);
// The message for loop.dat, whose directory node at offset 1024 leads back to itself. ls and ddm
// print it as an error, and check prints it as a directory problem.
const std::string kLoopText =
    "Corruption detected: directory node at offset 1024 is its own ancestor: the directory loops";
// Holds {dir}, which with_folder replaces later; an archive that cannot be opened exits with 2,
// not 1.
const std::string kMissingText =
    "Failed to open file at {dir}/missing.dat: No such file or directory (os error 2)";

// Rows are grouped by command, and each becomes one test named after its first field. In check
// rows a problem line starts with the kind padded to a fixed column and the entry id, or "-" when
// no entry applies. The summary line that follows counts entries, blocks and stored bytes.
const CommandCase kCases[] = {
    // info
    {"info_clean",
     {"info", "{dir}/clean.dat"},
     "path                  {dir}/clean.dat\n"
     "kind                  Portal\n"
     "file length           11264\n"
     "entries               6\n"
     "compressed entries    2\n"
     "stored bytes          3370\n"
     "header\n"
     "  magic               0x00005442\n"
     "  block_size          1024\n"
     "  file_size           11264\n"
     "  dataset             1\n"
     "  subset              0\n"
     "  free_head           0\n"
     "  free_tail           0\n"
     "  free_count          0\n"
     "  root_offset         9216\n"
     "  new_lru             0\n"
     "  old_lru             0\n"
     "  use_lru             0\n"
     "  master_map_id       0\n"
     "  engine_version      22\n"
     "  game_version        0\n"
     "  version_string      746f6f6c207465737400000000000000\n"
     "  version_minor       0\n"
     "types\n"
     "  Model               1\n"
     "  Texture             2\n"
     "  Table               1\n"
     "  DualDataIDMapper    2\n",
     "",
     0},
    {"info_cut_in_directory",
     {"info", "{dir}/cut-in-directory.dat"},
     "",
     "wrenfallow-dat: IO error: failed to fill whole buffer\n",
     1},
    {"info_cut_in_header", {"info", "{dir}/cut-in-header.dat"}, "", "wrenfallow-dat: " + kCutHeaderText + "\n", 1},
    {"info_missing", {"info", "{dir}/missing.dat"}, "", "wrenfallow-dat: " + kMissingText + "\n", 2},
    {"info_folder_is_not_an_archive",
     {"info", "{dir}"},
     "",
     "wrenfallow-dat: " + header_field_text("Is a directory (os error 21)", "magic", 176) + "\n",
     1},

    // ls
    {"ls_clean",
     {"ls", "{dir}/clean.dat"},
     kListHeader + "0x01000001  Model                      1024           5  -  0x00000000  1700000000           3\n"
                   "0x06000001  Texture                    2048        3000  -  0x00000000           0           0\n"
                   "0x06000002  Texture                    5120         260  c  0x00000001           0           0\n"
                   "0x0E000001  Table                      6144           0  -  0x00000000           0           0\n"
                   "0x27000001  DualDataIDMapper           7168          52  -  0x00000000           0           0\n"
                   "0x27000002  DualDataIDMapper           8192          53  c  0x00000001           0           0\n",
     "",
     0},
    {"ls_types_any_case",
     {"ls", "{dir}/clean.dat", "--type", "texture", "--type", "TABLE"},
     kListHeader + "0x06000001  Texture                    2048        3000  -  0x00000000           0           0\n"
                   "0x06000002  Texture                    5120         260  c  0x00000001           0           0\n"
                   "0x0E000001  Table                      6144           0  -  0x00000000           0           0\n",
     "",
     0},
    {"ls_hex_range",
     {"ls", "{dir}/clean.dat", "--id", "0x6000002-0x27000001"},
     kListHeader + "0x06000002  Texture                    5120         260  c  0x00000001           0           0\n"
                   "0x0E000001  Table                      6144           0  -  0x00000000           0           0\n"
                   "0x27000001  DualDataIDMapper           7168          52  -  0x00000000           0           0\n",
     "",
     0},
    {"ls_decimal_id_and_type",
     {"ls", "{dir}/clean.dat", "--id", "16777217", "--type", "Model"},
     kListHeader + "0x01000001  Model                      1024           5  -  0x00000000  1700000000           3\n",
     "",
     0},
    {"ls_nothing_selected", {"ls", "{dir}/clean.dat", "--type", "Font"}, kListHeader, "", 0},
    {"ls_loop", {"ls", "{dir}/loop.dat"}, "", "wrenfallow-dat: " + kLoopText + "\n", 1},
    {"ls_unknown_type",
     {"ls", "{dir}/clean.dat", "--type", "Textures"},
     "",
     "wrenfallow-dat: unknown type name 'Textures'\n" + kUsageHint,
     2},
    {"ls_range_backwards",
     {"ls", "{dir}/clean.dat", "--id", "0x10-0x5"},
     "",
     "wrenfallow-dat: invalid id range '0x10-0x5': " + kRangeHint + kUsageHint,
     2},
    {"ls_range_open_end", {"ls", "{dir}/clean.dat", "--id", "1-"}, "",
     "wrenfallow-dat: invalid id range '1-': " + kRangeHint + kUsageHint, 2},
    {"ls_two_ranges",
     {"ls", "{dir}/clean.dat", "--id", "1", "--id", "2"},
     "",
     "wrenfallow-dat: --id: At Most 1 required but received 2\n" + kUsageHint,
     2},

    // cat
    {"cat_plain", {"cat", "{dir}/clean.dat", "0x01000001"}, "hello", "", 0},
    {"cat_decimal_id", {"cat", "{dir}/clean.dat", "16777217"}, "hello", "", 0},
    {"cat_empty_entry", {"cat", "{dir}/clean.dat", "0xe000001"}, "", "", 0},
    {"cat_not_found",
     {"cat", "{dir}/clean.dat", "0x6000099"},
     "",
     "wrenfallow-dat: File ID 06000099 not found in provider\n",
     1},
    {"cat_raw_not_found",
     {"cat", "{dir}/clean.dat", "0x6000099", "--raw"},
     "",
     "wrenfallow-dat: File ID 06000099 not found in provider\n",
     1},
    {"cat_unreadable",
     {"cat", "{dir}/faults.dat", "0x06000003"},
     "",
     "wrenfallow-dat: IO error: failed to fill whole buffer\n",
     1},
    {"cat_missing_archive", {"cat", "{dir}/missing.dat", "1"}, "", "wrenfallow-dat: " + kMissingText + "\n", 2},
    {"cat_no_id", {"cat", "{dir}/clean.dat"}, "", "wrenfallow-dat: ID is required\n" + kUsageHint, 2},
    {"cat_id_empty_hex", {"cat", "{dir}/clean.dat", "0x"}, "", "wrenfallow-dat: invalid id '0x': " + kIdHint + kUsageHint, 2},
    {"cat_id_nine_hex_digits",
     {"cat", "{dir}/clean.dat", "0x123456789"},
     "",
     "wrenfallow-dat: invalid id '0x123456789': " + kIdHint + kUsageHint,
     2},
    {"cat_id_upper_prefix",
     {"cat", "{dir}/clean.dat", "0X10"},
     "",
     "wrenfallow-dat: invalid id '0X10': " + kIdHint + kUsageHint,
     2},
    {"cat_id_past_32_bits",
     {"cat", "{dir}/clean.dat", "4294967296"},
     "",
     "wrenfallow-dat: invalid id '4294967296': " + kIdHint + kUsageHint,
     2},
    {"cat_id_negative",
     {"cat", "{dir}/clean.dat", "-1"},
     "",
     "wrenfallow-dat: invalid id '-1': " + kIdHint + kUsageHint,
     2},
    {"cat_id_not_a_number",
     {"cat", "{dir}/clean.dat", "0x12g"},
     "",
     "wrenfallow-dat: invalid id '0x12g': " + kIdHint + kUsageHint,
     2},

    // check
    {"check_clean",
     {"check", "{dir}/clean.dat"},
     "checked 6 entries, 9 blocks, 3370 stored bytes: no problems\n",
     "",
     0},
    {"check_every_fault",
     {"check", "{dir}/faults.dat"},
     "read          0x06000003  IO error: failed to fill whole buffer\n"
     "decompress    0x06000004  decodes to 3 bytes, not the declared 10 (stream stops after 8 of 8 stored bytes)\n"
     "decompress    0x06000005  decodes its declared 3 bytes from 8 of its 10 stored bytes\n"
     "record        0x27000001  names 0x27000009, not its own id\n"
     "record        0x27000002  leaves 2 of its 54 bytes unread\n"
     "record        0x27000003  does not decode: failed to fill whole buffer\n"
     "cross-linked  0x06000006  block at offset 1024 belongs to both entry 0x06000006 and directory node at offset "
     "1024\n"
     "cross-linked  0x06000002  block at offset 3072 belongs to both entry 0x06000001 and entry 0x06000002\n"
     "checked 9 entries, 10 blocks, 2885 stored bytes: 8 problems\n",
     "",
     1},
    {"check_loop",
     {"check", "{dir}/loop.dat", "--quiet"},
     "directory     -           " + kLoopText + "\nchecked 0 entries, 0 blocks, 0 stored bytes: 1 problem\n",
     "",
     1},
    {"check_cut_in_directory",
     {"check", "{dir}/cut-in-directory.dat"},
     "directory     -           IO error: failed to fill whole buffer\n"
     "checked 0 entries, 0 blocks, 0 stored bytes: 1 problem\n",
     "",
     1},
    {"check_cut_in_header",
     {"check", "{dir}/cut-in-header.dat"},
     "directory     -           " + kCutHeaderText + "\nchecked 0 entries, 0 blocks, 0 stored bytes: 1 problem\n",
     "",
     1},
    {"check_missing", {"check", "{dir}/missing.dat"}, "", "wrenfallow-dat: " + kMissingText + "\n", 2},

    // ddm
    {"ddm_one", {"ddm", "{dir}/clean.dat", "0x27000002"}, kRecord2 + "\n", "", 0},
    {"ddm_all", {"ddm", "{dir}/clean.dat"}, "[" + kRecord1 + "," + kRecord2 + "]\n", "", 0},
    {"ddm_all_with_a_broken_record",
     {"ddm", "{dir}/faults.dat"},
     "[" + kRecordNamed9 + "," + kRecord2 + "]\n",
     "wrenfallow-dat: entry 0x27000003: failed to fill whole buffer\n",
     1},
    {"ddm_broken_record",
     {"ddm", "{dir}/faults.dat", "0x27000003"},
     "",
     "wrenfallow-dat: entry 0x27000003: failed to fill whole buffer\n",
     1},
    {"ddm_not_a_record",
     {"ddm", "{dir}/clean.dat", "0x06000001"},
     "",
     "wrenfallow-dat: entry 0x06000001 is a Texture, not a DualDataIDMapper\n",
     1},
    {"ddm_not_found",
     {"ddm", "{dir}/clean.dat", "0x27000005"},
     "",
     "wrenfallow-dat: File ID 27000005 not found in provider\n",
     1},
    {"ddm_no_records", {"ddm", "{dir}/loop.dat"}, "", "wrenfallow-dat: " + kLoopText + "\n", 1},

    // the program
    {"version", {"--version"}, "wrenfallow-dat 0.1.0\n", "", 0},
    {"no_command", {}, "", "wrenfallow-dat: A subcommand is required\n" + kUsageHint, 2},
    {"no_archive", {"ls"}, "", "wrenfallow-dat: ARCHIVE is required\n" + kUsageHint, 2},
    {"unknown_option",
     {"ls", "{dir}/clean.dat", "--bogus"},
     "",
     "wrenfallow-dat: The following argument was not expected: --bogus\n" + kUsageHint,
     2},
    {"extra_argument",
     {"info", "{dir}/clean.dat", "more"},
     "",
     "wrenfallow-dat: The following argument was not expected: more\n" + kUsageHint,
     2},
};

// The name function turns each row's name into its test name, so row names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Commands, testing::ValuesIn(kCases), [](const auto& info) { return info.param.name; });

// cat writes the content decompressed, or with --raw the bytes as stored.
TEST_F(ToolProgramTest, CatGivesContentOrStoredBytes) {
  const test_harness::ProcessRun content = run_tool({"cat", "{dir}/clean.dat", "0x06000002"});
  EXPECT_EQ(content.exit_status, 0);
  // repeating(2000) is the content stored compressed under 0x06000002, so cat without --raw must
  // give all 2000 bytes back.
  EXPECT_EQ(content.out, std::string(reinterpret_cast<const char*>(repeating(2000).data()), 2000));  // NOLINT

  // The expected raw bytes come from compressing the same content with the writer again, so they
  // match only if that yields the same bytes as when the fixture was built.
  const auto stored = writer::compress_entry(repeating(2000));
  ASSERT_TRUE(stored.has_value());
  const test_harness::ProcessRun raw = run_tool({"cat", "{dir}/clean.dat", "0x06000002", "--raw"});
  EXPECT_EQ(raw.exit_status, 0);
  EXPECT_EQ(raw.out, std::string(stored->begin(), stored->end()));
}

// Many entries are checked in batches on several threads; the problems still
// come out ascending by id, one line each, and none is lost or repeated.
TEST_F(ToolProgramTest, CheckKeepsIdOrderAcrossManyEntries) {
  writer::ArchiveContents contents;
  std::string expected;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    // Each entry stores seven bytes. The expected line below says that, once flagged compressed,
    // they declare 5 bytes but decode to 2.
    writer::Entry entry = writer::make_entry(0x06000000 + i, {5, 0, 0, 0, 0x00, 'a', 'b'});
    // i % 97 == 0 for i from 0 to 2999 picks 0, 97, ..., 2910: 31 entries, matching "31 problems".
    // Their ids are spread across the whole range, so they fall in different batches.
    if (i % 97 == 0) {
      entry.bit_flags = 1;  // a stream two bytes short of its declared five
      expected += fmt::format("decompress    0x{:08X}  decodes to 2 bytes, not the declared 5 (stream stops after 7 of "
                              "7 stored bytes)\n",
                              0x06000000 + i);
    }
    contents.entries.push_back(entry);
  }
  const fs::path archive = folder() / "many.dat";
  write_bytes(archive, build(contents).bytes);
  const test_harness::ProcessRun run = run_tool({"check", archive.string()});
  EXPECT_EQ(run.exit_status, 1);
  // 3000 entries of 7 stored bytes give 21000. Any line out of id order, missing or repeated
  // breaks the exact comparison.
  EXPECT_EQ(run.out, expected + "checked 3000 entries, 3100 blocks, 21000 stored bytes: 31 problems\n");
  // The archive is removed so the shared folder holds only the fixtures for later tests.
  std::filesystem::remove(archive);
}

// check reads the file in large pieces and takes chains out of them; a chain
// whose blocks lie outside its piece (here each block before the previous
// one, and the piece starts at the first) must still be read whole, its
// content checked and each block counted once.
TEST_F(ToolProgramTest, CheckReadsChainsThatLeaveTheirPiece) {
  writer::ArchiveContents contents;
  std::vector<std::uint8_t> noise(100'000);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : noise) {
    // A fixed-seed linear congruential step makes the same 100 000 bytes on every run, and the
    // high byte of each state becomes one byte of noise.
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  // Written first, so no piece starts below its blocks.
  writer::Entry scattered = writer::make_entry(0x06000001, noise, true);
  scattered.chain.order = writer::BlockOrder::Scattered;
  contents.entries.push_back(scattered);
  contents.entries.push_back(writer::make_entry(0x06000002, {1, 2, 3}));
  contents.entries.push_back(writer::make_entry(0x06000003, repeating(3000), true));
  const writer::ArchiveImage image = build(contents);
  std::size_t blocks = 0;
  // Blocks are counted from the writer's placement of every chain, so the expected total follows
  // however the writer laid them out.
  for (const writer::ChainPlacement& chain : image.chains) blocks += chain.block_offsets.size();
  const fs::path archive = folder() / "scattered.dat";
  write_bytes(archive, image.bytes);

  const test_harness::ProcessRun run = run_tool({"check", archive.string()});
  EXPECT_EQ(run.exit_status, 0);
  const auto stored = writer::compress_entry(noise);
  ASSERT_TRUE(stored.has_value());
  const auto small = writer::compress_entry(repeating(3000));
  ASSERT_TRUE(small.has_value());
  // Stored bytes are 3 for the plain entry plus the compressed sizes of the other two entries.
  EXPECT_EQ(run.out, fmt::format("checked 3 entries, {} blocks, {} stored bytes: no problems\n", blocks,
                                 3 + stored->size() + small->size()));
  // This makes sure the scattered chain really spans many blocks, so reading a chain outside its
  // piece is exercised.
  EXPECT_GT(blocks, 100U);
  std::filesystem::remove(archive);
}

// Output that cannot be written is reported, and the program still ends
// in order, for every command that prints.
TEST_F(ToolProgramTest, AFullDiskOnStandardOutputIsReported) {
  for (const char* command : {"info", "ls", "check", "ddm"}) {
    // exec replaces the shell, so the exit status seen is the program's own. The archive path is
    // single-quoted for the shell.
    const std::string line = std::string("exec '") + TOOL_PROGRAM_PATH + "' " + command + " '" +
                             (folder() / "clean.dat").string() + "' >/dev/full";
    // Standard output goes to /dev/full, where writes fail with ENOSPC. The program must still
    // exit with 1 and print the system's message once through finish_standard_output.
    const test_harness::ProcessRun run = test_harness::run_program("/bin/sh", {"-c", line}, {});
    EXPECT_EQ(run.exit_status, 1) << command;
    EXPECT_EQ(run.err, "wrenfallow-dat: cannot write to standard output: No space left on device\n") << command;
  }
}

// Help: the program's and every command's, on standard output.
TEST_F(ToolProgramTest, HelpNamesEveryCommandAndOption) {
  const test_harness::ProcessRun program = run_tool({"--help"});
  EXPECT_EQ(program.exit_status, 0);
  EXPECT_EQ(program.err, "");
  // Each command must start an indented line of the command list, followed by a space, in the
  // top-level help.
  for (const char* command : {"info", "ls", "cat", "extract", "check", "ddm"}) {
    EXPECT_NE(program.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
  const struct {
    const char* command;
    std::vector<std::string> options;
  } commands[] = {
      {"info", {"ARCHIVE", "--json"}},
      {"ls", {"ARCHIVE", "--type NAME", "--id LOW[-HIGH]", "--json"}},
      {"cat", {"ARCHIVE", "ID", "--raw", "--force"}},
      {"extract", {"ARCHIVE", "DIR", "--type NAME", "--id LOW[-HIGH]", "--raw", "--overwrite", "--quiet"}},
      {"check", {"ARCHIVE", "--json", "--quiet"}},
      {"ddm", {"ARCHIVE", "ID"}},
  };
  for (const auto& [command, options] : commands) {
    const test_harness::ProcessRun help = run_tool({command, "--help"});
    EXPECT_EQ(help.exit_status, 0) << command;
    // Each command's own help must show its usage line and mention every argument and option
    // listed for it above.
    EXPECT_NE(help.out.find(std::string("Usage: wrenfallow-dat ") + command), std::string::npos) << help.out;
    for (const std::string& option : options) EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tool_tests
