// Writes the seed corpora of the fuzz targets: `make_seeds DIR` fills
// DIR/archive, DIR/decompress, DIR/records and DIR/command_line. Every seed is
// made here with the project's own archive writer and encoders, so the
// corpora are reproducible and no input file is kept without its recipe.
// Seeds are small, valid or nearly valid inputs that reach deep paths: the
// fuzzer mutates from there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace {

namespace fs = std::filesystem;
namespace writer = wrenfallow::dat::writer;
using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;

// Why the seeds could not be written; main reports it.
struct SeedFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why) { throw SeedFailure(why); }

template <class T, class E>
T or_fail(std::expected<T, E> result, std::string_view what) {
  if (!result) {
    if constexpr (std::is_same_v<E, writer::WriteError>) {
      fail(std::string(what) + ": " + result.error().message);
    } else {
      fail(std::string(what) + ": " + result.error());
    }
  }
  return std::move(*result);
}

// Writes the seeds of one target into its own directory.
class SeedDir {
 public:
  SeedDir(const fs::path& root, std::string_view target) : dir_(root / target) {
    std::error_code error;
    fs::create_directories(dir_, error);
    if (error) fail("cannot create " + dir_.string() + ": " + error.message());
  }

  void write(std::string_view name, const Bytes& bytes) const {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
  }

 private:
  fs::path dir_;
};

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Content with short and long repeats, so the encoder emits literals,
// overlapping copies and far back-references.
Bytes patterned_content(std::size_t length) {
  Bytes content;
  const std::string_view words[] = {"block ", "chain ", "entry ", "node ", "portal "};
  for (std::size_t i = 0; content.size() < length; ++i) {
    for (char c : words[(i * 7 + i / 3) % 5]) content.push_back(static_cast<std::uint8_t>(c));
    if (i % 11 == 0) content.insert(content.end(), 9, static_cast<std::uint8_t>('=' + i % 5));
  }
  content.resize(length);
  return content;
}

// Bytes with no repeats to speak of (a fixed linear congruential sequence).
Bytes noisy_content(std::size_t length) {
  Bytes content(length);
  std::uint32_t state = 0x2545F491;
  for (auto& byte : content) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return content;
}

writer::DualDidMapperEntries sample_mapper(std::uint32_t id) {
  writer::DualDidMapperEntries record;
  record.id = id;
  record.client_id_numbering_type = 1;
  record.client_enum_to_id = {{1, 0x27000001}, {2, 0x0E000002}, {0x81, 0x06001234}};
  record.client_name_numbering_type = 2;
  // Plain ASCII, windows-1252 bytes, a UTF-16LE mark (FF FE) before "AB", and
  // a UTF-8 mark (EF BB BF) before "caf" and a UTF-8 e-acute (C3 A9). Octal
  // escapes, because a hex escape would swallow the letters after it.
  record.client_enum_to_name = {{1, "Ready"},
                                {2, "Caf\xE9 \x80"},
                                {3, std::string("\377\376A\0B\0", 6)},
                                {4, "\357\273\277caf\303\251"}};
  record.server_id_numbering_type = 3;
  record.server_enum_to_id = {{10, 20}, {10, 30}};  // a repeated key keeps its last value
  record.server_name_numbering_type = 4;
  record.server_enum_to_name = {{7, std::string(130, 'n')}};  // a two-byte length
  return record;
}

Bytes encoded_mapper(const writer::DualDidMapperEntries& record,
                     writer::DualDidMapperForms forms = {}) {
  return or_fail(writer::encode_dual_did_mapper(record, forms), "encode_dual_did_mapper");
}

void write_decompress_seeds(const SeedDir& dir) {
  // The format's worked example: "abcabcabca".
  dir.write("worked_example", {0x0A, 0x00, 0x00, 0x00, 0x10, 0x61, 0x62, 0x63, 0x03, 0x05});
  dir.write("short_input", {0x01, 0x02, 0x03});
  dir.write("patterned_2000",
            or_fail(writer::compress_entry(patterned_content(2000)), "compress_entry"));
  dir.write("noisy_300", or_fail(writer::compress_entry(noisy_content(300)), "compress_entry"));
  dir.write("zeros_700", or_fail(writer::compress_entry(Bytes(700, 0)), "compress_entry"));
  // A declared length far beyond what the stream holds.
  Bytes overstated = or_fail(writer::compress_entry(patterned_content(200)), "compress_entry");
  overstated[3] = 0xFF;
  dir.write("overstated_length", overstated);
}

void write_records_seeds(const SeedDir& dir) {
  // The format's worked example.
  dir.write("worked_example",
            {0x01, 0x00, 0x00, 0x27, 0x05, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
             0x06, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x03, 0x41, 0x42, 0x43, 0x07, 0x00, 0x08, 0x00});
  writer::DualDidMapperEntries empty;
  empty.id = 0x27000002;
  dir.write("empty_maps", encoded_mapper(empty));
  dir.write("mixed_names", encoded_mapper(sample_mapper(0x27000003)));
  dir.write("two_byte_forms",
            encoded_mapper(sample_mapper(0x27000004), {writer::CompressedU32Form::TwoByte,
                                                       writer::CompressedU32Form::TwoByte}));
  dir.write("four_byte_forms",
            encoded_mapper(sample_mapper(0x27000005), {writer::CompressedU32Form::FourByte,
                                                       writer::CompressedU32Form::FourByte}));
  // A count that promises far more entries than follow.
  dir.write("overstated_count",
            {0x06, 0x00, 0x00, 0x27, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00});
}

void write_command_line_seeds(const SeedDir& dir) {
  // Pieces separated by NUL bytes; NAME=VALUE pieces naming a runner
  // variable set it, the rest are arguments after the invocation name.
  const std::string_view invocations[][2] = {
      {"no_arguments", ""sv},
      {"plain", "prog"sv},
      {"help", "prog\0--help\0--color=purple"sv},
      {"list_exact", "prog\0--list\0--exact\0sweep\0--skip\0motion\0--skip=table"sv},
      {"short_flags", "prog\0-q\0--format=pretty\0--show-output\0--nocapture"sv},
      {"threads", "prog\0--test-threads=+2\0WRENFALLOW_TEST_THREADS=3"sv},
      {"unstable_json", "prog\0-Z\0unstable-options\0--format=json\0WRENFALLOW_TEST_UNSTABLE=1"sv},
      {"time_options",
       "prog\0-Zunstable-options\0--report-time\0--ensure-time\0WRENFALLOW_TEST_UNSTABLE=\0"
       "WRENFALLOW_TEST_TIME_UNIT=10,20\0WRENFALLOW_TEST_TIME_INTEGRATION=500,1000"sv},
      // Split before "123": "\0" followed by a digit would read as one octal escape.
      {"shuffle",
       "prog\0-Z\0unstable-options\0--shuffle\0--shuffle-seed\0"
       "123\0WRENFALLOW_TEST_UNSTABLE=x\0"
       "WRENFALLOW_TEST_SHUFFLE_SEED=18446744073709551615"sv},
      {"filters_after_dashes", "prog\0--ignored\0--logfile\0run.log\0--\0--list\0-"sv},
      {"rejected_variable",
       "prog\0--color\0never\0WRENFALLOW_TEST_NOCAPTURE=0\0WRENFALLOW_TEST_TIME_DOCTEST=5"sv},
  };
  for (const auto& [name, pieces] : invocations) dir.write(name, text_bytes(pieces));
}

writer::Entry entry(std::uint32_t id, Bytes content, bool compressed = false) {
  return writer::make_entry(id, std::move(content), compressed);
}

Bytes build(const writer::ArchiveContents& contents) {
  return or_fail(writer::build_archive(contents), "build_archive").bytes;
}

Bytes build(const writer::ArchiveBuilder& builder) {
  return or_fail(builder.build(), "ArchiveBuilder::build").bytes;
}

// A portal archive with what the parity sweep meets: mapper records, plain
// and compressed, beside other entries, one of them empty.
writer::ArchiveContents portal_contents() {
  writer::ArchiveContents contents;
  contents.entries.push_back(entry(0x27000001, encoded_mapper(sample_mapper(0x27000001))));
  contents.entries.push_back(entry(0x27000002, encoded_mapper(sample_mapper(0x27000002)), true));
  contents.entries.push_back(entry(0x06000010, patterned_content(1500), true));
  contents.entries.push_back(entry(0x0E000001, noisy_content(64)));
  contents.entries.push_back(entry(0x0E000002, {}));
  return contents;
}

void write_archive_seeds(const SeedDir& dir) {
  dir.write("portal_mixed", build(portal_contents()));

  writer::ArchiveContents scattered = portal_contents();
  scattered.node_chain.order = writer::BlockOrder::Scattered;
  scattered.entries[2].chain.order = writer::BlockOrder::Scattered;
  dir.write("portal_scattered", build(scattered));

  writer::ArchiveContents empty;
  dir.write("portal_empty_directory", build(empty));

  // 70 entries need a root node and two leaves; small blocks keep it short.
  writer::ArchiveContents two_levels;
  two_levels.header.block_size = 64;
  two_levels.header.dataset = 3;
  for (std::uint32_t i = 0; i < 70; ++i) {
    writer::DualDidMapperEntries small;
    small.id = 0x27000100 + i;
    small.client_enum_to_id = {{i, i * 3}};
    two_levels.entries.push_back(entry(small.id, encoded_mapper(small), i % 2 == 0));
  }
  dir.write("local_two_levels", build(two_levels));

  writer::ArchiveContents cell;
  cell.header.block_size = 256;
  cell.header.dataset = 2;
  cell.entries.push_back(entry(0x0101FFFF, noisy_content(300)));
  cell.entries.push_back(entry(0x0101FFFE, patterned_content(400), true));
  cell.entries.push_back(entry(0x01010100, encoded_mapper(sample_mapper(0x01010100))));
  dir.write("cell_landblock", build(cell));

  writer::ArchiveContents unknown = portal_contents();
  unknown.header.magic = 0x4254;
  dir.write("unknown_signature", build(unknown));

  // A directory node whose first branch leads back to itself.
  writer::ArchiveBuilder cyclic;
  const writer::ChainRef root = cyclic.reserve_chain();
  writer::DirectoryNode node;
  node.branches[0] = writer::Location(root);
  node.entries.push_back(
      cyclic.add_entry(entry(0x27000001, encoded_mapper(sample_mapper(0x27000001)))));
  cyclic.define_node(root, node);
  cyclic.header().root_offset = writer::Location(root);
  dir.write("cyclic_directory", build(cyclic));

  // An entry that claims more bytes than its chain holds, its last link
  // pointing past the end of the file.
  writer::ArchiveContents overrun = portal_contents();
  overrun.entries[3].size = 3000;
  overrun.entries[3].chain.max_blocks = 1;
  overrun.entries[3].chain.last_link = writer::Location::end_of_file();
  dir.write("entry_past_end", build(overrun));

  // A node that counts 62 entries in room for 61.
  writer::ArchiveBuilder overfull;
  writer::DirectoryNode crowded;
  crowded.entry_count = 62;
  crowded.entries.push_back(overfull.add_entry(entry(0x0E000001, noisy_content(16))));
  overfull.header().root_offset = writer::Location(overfull.add_node(crowded));
  dir.write("overfull_node", build(overfull));

  // A header cut inside version_string.
  Bytes cut = build(portal_contents());
  cut.resize(390);
  dir.write("truncated_header", cut);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argc > 0 ? argv[0] : "make_seeds");
    return 2;
  }
  const fs::path root = argv[1];
  try {
    write_archive_seeds(SeedDir(root, "archive"));
    write_decompress_seeds(SeedDir(root, "decompress"));
    write_records_seeds(SeedDir(root, "records"));
    write_command_line_seeds(SeedDir(root, "command_line"));
  } catch (const SeedFailure& failure) {
    (void)std::fprintf(stderr, "make_seeds: %s\n", failure.what());
    return 1;
  }
  return 0;
}
