#pragma once

// Small archives for the sweep's end-to-end tests, made with the project's
// own writer and written into a scratch directory.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

namespace parity_tests {

namespace writer = wrenfallow::dat::writer;

// A record whose four maps hold the given numbers of entries, keys 1, 2, ...
// and names of plain letters.
inline writer::DualDidMapperEntries record_with_sizes(std::uint32_t id, std::uint32_t client_ids,
                                                      std::uint32_t client_names,
                                                      std::uint32_t server_ids,
                                                      std::uint32_t server_names) {
  writer::DualDidMapperEntries record;
  record.id = id;
  for (std::uint32_t k = 1; k <= client_ids; ++k) record.client_enum_to_id.push_back({k, 0x06000000 + k});
  for (std::uint32_t k = 1; k <= client_names; ++k) {
    record.client_enum_to_name.push_back({k, "Client " + std::to_string(k)});
  }
  for (std::uint32_t k = 1; k <= server_ids; ++k) record.server_enum_to_id.push_back({k, 0x06001000 + k});
  for (std::uint32_t k = 1; k <= server_names; ++k) {
    record.server_enum_to_name.push_back({k, "Server " + std::to_string(k)});
  }
  return record;
}

// The stored bytes of `record`; a record the encoder refuses fails the test.
inline std::vector<std::uint8_t> encoded(const writer::DualDidMapperEntries& record) {
  auto bytes = writer::encode_dual_did_mapper(record);
  EXPECT_TRUE(bytes.has_value()) << "fixture record does not encode: " << bytes.error();
  return bytes.value_or(std::vector<std::uint8_t>{});
}

inline writer::Entry mapper_entry(std::uint32_t filed_id, const writer::DualDidMapperEntries& record,
                                  bool compressed = false) {
  return writer::make_entry(filed_id, encoded(record), compressed);
}

inline writer::Entry bytes_entry(std::uint32_t id, std::vector<std::uint8_t> bytes, bool compressed = false) {
  return writer::make_entry(id, std::move(bytes), compressed);
}

// Builds `contents` into `dir`/`name`; a fixture that does not build or write
// fails the test.
inline std::filesystem::path write_fixture(const std::filesystem::path& dir, const writer::ArchiveContents& contents,
                                           const std::string& name = "portal.dat") {
  const std::filesystem::path path = dir / name;
  auto written = writer::write_archive(contents, path);
  EXPECT_TRUE(written.has_value()) << "fixture archive not written: " << written.error().message;
  return path;
}

// The sweep's summary line for `records`, counted from the stored entries:
// a map holds one entry per distinct key.
inline std::string summary_line(const std::vector<writer::DualDidMapperEntries>& records) {
  std::size_t id_entries = 0;
  std::size_t name_entries = 0;
  auto distinct = [](const auto& entries) {
    std::set<std::uint32_t> keys;
    for (const auto& entry : entries) keys.insert(entry.key);
    return keys.size();
  };
  for (const writer::DualDidMapperEntries& r : records) {
    id_entries += distinct(r.client_enum_to_id) + distinct(r.server_enum_to_id);
    name_entries += distinct(r.client_enum_to_name) + distinct(r.server_enum_to_name);
  }
  return "Parsed " + std::to_string(records.size()) + " DualDidMapper records, " +
         std::to_string(id_entries) + " total id entries, " + std::to_string(name_entries) +
         " total name entries\n";
}

}  // namespace parity_tests
