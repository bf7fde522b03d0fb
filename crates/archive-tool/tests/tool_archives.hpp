#pragma once

// Archives for the tool's tests, made with the project's writer: one sound
// archive, one that has a fault of every kind check reports, a directory that
// loops, and the sound archive cut short.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

namespace tool_tests {

namespace writer = wrenfallow::dat::writer;

inline std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A record with keys 2 and 10 in its maps, so that a listing in text order
// (10 before 2) shows.
inline writer::DualDidMapperEntries small_record(std::uint32_t id) {
  writer::DualDidMapperEntries record;
  record.id = id;
  record.client_id_numbering_type = 5;
  record.client_enum_to_id = {{10, 0x06000010}, {2, 0x06000002}};
  record.client_name_numbering_type = 6;
  record.client_enum_to_name = {{10, "Ten"}, {2, "Two"}};
  record.server_id_numbering_type = 7;
  record.server_name_numbering_type = 8;
  record.server_enum_to_name = {{1, "\xE9t\xE9"}};  // windows-1252 bytes: the text is not ASCII
  return record;
}

inline std::vector<std::uint8_t> encoded(const writer::DualDidMapperEntries& record) {
  auto bytes = writer::encode_dual_did_mapper(record);
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Bytes that repeat, so that they compress.
inline std::vector<std::uint8_t> repeating(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>("abcd"[i % 4]);
  return bytes;
}

// Bytes that do not repeat within a block.
inline std::vector<std::uint8_t> varied(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

// The sound archive's entries: plain and compressed, empty, multi-block, and
// two DualDidMapper records (one compressed).
inline std::vector<writer::Entry> clean_entries() {
  std::vector<writer::Entry> entries;
  entries.push_back(writer::make_entry(0x01000001, text_bytes("hello")));
  entries.back().timestamp = 1700000000;
  entries.back().version = 3;
  entries.push_back(writer::make_entry(0x06000001, varied(3000)));
  entries.push_back(writer::make_entry(0x06000002, repeating(2000), true));
  entries.push_back(writer::make_entry(0x0E000001, {}));
  entries.push_back(writer::make_entry(0x27000001, encoded(small_record(0x27000001))));
  entries.push_back(writer::make_entry(0x27000002, encoded(small_record(0x27000002)), true));
  return entries;
}

inline writer::ArchiveContents clean_archive() {
  writer::ArchiveContents archive;
  archive.header.engine_version = 22;
  archive.header.version_string = {'t', 'o', 'o', 'l', ' ', 't', 'e', 's', 't'};
  archive.entries = clean_entries();
  return archive;
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline writer::ArchiveImage build(const writer::ArchiveBuilder& builder) {
  auto image = builder.build();
  EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message);
  return image.value_or(writer::ArchiveImage{});
}

inline writer::ArchiveImage build(const writer::ArchiveContents& contents) {
  auto image = writer::build_archive(contents);
  EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message);
  return image.value_or(writer::ArchiveImage{});
}

// An archive with one fault of every kind check reports, all in one leaf:
//   0x06000001, 0x06000002  two entries on one chain (cross-linked)
//   0x06000003              a chain whose last link points past the end (read)
//   0x06000004              a compressed stream that stops short of its declared length
//   0x06000005              a compressed stream followed by bytes it never reads
//   0x06000006              an entry whose chain is the directory's root node (cross-linked)
//   0x27000001              a record that names another id
//   0x27000002              a record followed by two bytes it does not read
//   0x27000003              a record cut before its end
inline writer::ArchiveImage faults_archive() {
  writer::ArchiveBuilder builder;
  const writer::ChainRef root = builder.reserve_chain();
  writer::DirectoryNode node;

  const writer::EntryRecord shared = builder.add_entry(writer::make_entry(0x06000001, varied(100)));
  node.entries.push_back(shared);
  writer::EntryRecord twin = shared;
  twin.id = 0x06000002;
  node.entries.push_back(twin);

  writer::Entry broken = writer::make_entry(0x06000003, varied(2040));
  broken.chain.last_link = writer::Location::end_of_file();
  broken.size = 2500;
  node.entries.push_back(builder.add_entry(broken));

  writer::Entry short_stream = writer::make_entry(0x06000004, {10, 0, 0, 0, 0x00, 'a', 'b', 'c'});
  short_stream.bit_flags = 1;
  node.entries.push_back(builder.add_entry(short_stream));
  writer::Entry long_stream = writer::make_entry(0x06000005, {3, 0, 0, 0, 0x00, 'a', 'b', 'c', 'x', 'y'});
  long_stream.bit_flags = 1;
  node.entries.push_back(builder.add_entry(long_stream));

  writer::EntryRecord into_directory;
  into_directory.id = 0x06000006;
  into_directory.offset = writer::Location(root);
  into_directory.size = 10;
  node.entries.push_back(into_directory);

  node.entries.push_back(builder.add_entry(writer::make_entry(0x27000001, encoded(small_record(0x27000009)))));
  std::vector<std::uint8_t> padded = encoded(small_record(0x27000002));
  padded.push_back(0);
  padded.push_back(0);
  node.entries.push_back(builder.add_entry(writer::make_entry(0x27000002, padded)));
  std::vector<std::uint8_t> cut = encoded(small_record(0x27000003));
  cut.pop_back();
  node.entries.push_back(builder.add_entry(writer::make_entry(0x27000003, cut)));

  builder.define_node(root, node);
  builder.header().root_offset = writer::Location(root);
  return build(builder);
}

// A root node that is its own first child.
inline writer::ArchiveImage loop_archive() {
  writer::ArchiveBuilder builder;
  const writer::ChainRef root = builder.reserve_chain();
  writer::DirectoryNode node;
  node.branches[0] = root;
  node.entries.push_back(builder.add_entry(writer::make_entry(0x06000001, {1, 2, 3})));
  builder.define_node(root, node);
  builder.header().root_offset = writer::Location(root);
  return build(builder);
}

}  // namespace tool_tests

namespace tool_tests {

// The fixture archives' file names in a folder.
inline constexpr const char* kClean = "clean.dat";
inline constexpr const char* kFaults = "faults.dat";
inline constexpr const char* kLoop = "loop.dat";
inline constexpr const char* kCutInDirectory = "cut-in-directory.dat";
inline constexpr const char* kCutInHeader = "cut-in-header.dat";
inline constexpr const char* kMissing = "missing.dat";  // never written

// Writes every fixture archive into `folder`.
inline void write_fixture_archives(const std::filesystem::path& folder) {
  const writer::ArchiveImage clean = build(clean_archive());
  write_bytes(folder / kClean, clean.bytes);
  write_bytes(folder / kFaults, faults_archive().bytes);
  write_bytes(folder / kLoop, loop_archive().bytes);
  std::vector<std::uint8_t> cut = clean.bytes;
  cut.resize(clean.root_offset + 100);  // the directory's root node is the last thing written
  write_bytes(folder / kCutInDirectory, cut);
  cut.resize(330);  // inside the header's third field
  write_bytes(folder / kCutInHeader, cut);
}

}  // namespace tool_tests
