/*
 * Implements the ddm command, which prints DualDidMapper records as JSON. With an id, it checks
 * that the entry exists and has the DualDataIDMapper type, then decodes it and prints one JSON
 * line. Without an id, it streams a JSON array over every entry of that type. Records become JSON
 * through record_json, whose maps are inserted in sorted key order by map_json. A record that
 * fails to read is reported and skipped, and the exit status then becomes kExitArchiveProblem.
 */
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>
#include <wrenfallow/dat/file_type/dual_did_mapper.hpp>
#include <wrenfallow/dat/io/byte_cursor.hpp>

#include "commands.hpp"
#include "diagnostics.hpp"
#include "entry_id.hpp"
#include "exit_status.hpp"
#include "json_output.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"
#include "type_names.hpp"

namespace archive_tool {
namespace {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::DatFileType;
using wrenfallow::dat::DualDidMapper;

// A map as a JSON object keyed by the decimal key, keys in ascending numeric
// order (the record's own maps have no order).
template <class Map>
Json map_json(const Map& map) {
  std::vector<std::uint32_t> keys;
  keys.reserve(map.size());
  // Keys are collected and sorted numerically first, because iterating the map gives no set order.
  // Each key is then written as its decimal text.
  for (const auto& [key, value] : map) keys.push_back(key);
  std::ranges::sort(keys);
  Json object = Json::object();
  // find never misses here, because every key came from this same map.
  for (const std::uint32_t key : keys) object[std::to_string(key)] = map.find(key)->second;
  return object;
}

Json record_json(const DualDidMapper& record) {
  Json json = Json::object();
  json["id"] = record.id;
  json["client_id_numbering_type"] = record.client_id_numbering_type;
  json["client_enum_to_id"] = map_json(record.client_enum_to_id);
  json["client_name_numbering_type"] = record.client_name_numbering_type;
  json["client_enum_to_name"] = map_json(record.client_enum_to_name);
  json["server_id_numbering_type"] = record.server_id_numbering_type;
  json["server_enum_to_id"] = map_json(record.server_enum_to_id);
  json["server_name_numbering_type"] = record.server_name_numbering_type;
  json["server_enum_to_name"] = map_json(record.server_enum_to_name);
  return json;
}

// The record filed under `id`, or the reason it cannot be had (reported).
std::optional<DualDidMapper> read_record(const DatDatabase& db, std::uint32_t id) {
  // get_file gives the content rather than the stored bytes, so the record decodes from
  // decompressed data.
  const auto bytes = db.get_file(id);
  if (!bytes) {
    report_error(fmt::format("entry {}: {}", format_entry_id(id), bytes.error().display()));
    return std::nullopt;
  }
  wrenfallow::dat::ByteCursor cursor(*bytes);
  auto record = DualDidMapper::read_le(cursor);
  if (!record) {
    report_error(fmt::format("entry {}: {}", format_entry_id(id), record.error().display()));
    return std::nullopt;
  }
  return std::move(*record);
}

}  // namespace

int run_dual_did_mappers(const DualDidMapperOptions& options) {
  int status = kExitSuccess;
  auto db = open_archive(options.archive, status);
  if (!db) return status;
  const auto kind = db->dat_kind();

  if (options.id) {
    const std::uint32_t id = *options.id;
    // A missing entry and an entry of the wrong type get separate messages; both end with
    // kExitArchiveProblem.
    if (!db->files().contains(id)) {
      report_error(wrenfallow::dat::DatError::not_found(id).display());
      return kExitArchiveProblem;
    }
    if (DatFileType::from_id_in_dat(id, kind) != DatFileType::DualDataIDMapper) {
      report_error(fmt::format("entry {} is a {}, not a DualDataIDMapper", format_entry_id(id),
                               entry_type_name(id, kind)));
      return kExitArchiveProblem;
    }
    const auto record = read_record(*db, id);
    if (!record) return kExitArchiveProblem;
    print_json_line(record_json(*record));
    return kExitSuccess;
  }

  // One document, written record by record: only one record is in memory.
  EntrySelection records;
  records.types.emplace_back(DatFileType::DualDataIDMapper);
  // The bracket goes out before any record is read, so with no records decoded the output is just
  // [].
  write_output("[");
  bool first = true;
  for (const std::uint32_t id : selected_ids(*db, records)) {
    const auto record = read_record(*db, id);
    if (!record) {
      // A failed record does not stop the listing: later records still print, and only the status
      // remembers the failure.
      status = kExitArchiveProblem;
      continue;
    }
    // Commas go only between records actually written, so a skipped record leaves no stray comma.
    if (!first) write_output(",");
    first = false;
    write_output(json_text(record_json(*record)));
  }
  write_output("]\n");
  return status;
}

}  // namespace archive_tool
