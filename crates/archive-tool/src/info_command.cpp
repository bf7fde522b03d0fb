/*
 * Implements the info command: it opens the archive, tallies its entries by compression and by
 * type, and prints the header fields and tallies either as one JSON line or as aligned text. The
 * header's numeric fields are listed once in kNumberFields as member pointers, so both printers
 * walk them in the same stored order. version_string and version_minor are added by hand after
 * that loop. A file length that cannot be read is printed as 0.
 */
#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <string>
#include <system_error>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>

#include "commands.hpp"
#include "exit_status.hpp"
#include "json_output.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"

namespace archive_tool {
namespace {

using wrenfallow::dat::DatFileType;
using wrenfallow::dat::DatHeader;

// The header's 32-bit fields in stored order, each under its library name.
struct HeaderField {
  const char* name;
  // A pointer-to-member, so one loop can read any listed field as header.*member.
  std::uint32_t DatHeader::* member;
};
constexpr HeaderField kNumberFields[] = {
    {"magic", &DatHeader::magic},
    {"block_size", &DatHeader::block_size},
    {"file_size", &DatHeader::file_size},
    {"dataset", &DatHeader::dataset},
    {"subset", &DatHeader::subset},
    {"free_head", &DatHeader::free_head},
    {"free_tail", &DatHeader::free_tail},
    {"free_count", &DatHeader::free_count},
    {"root_offset", &DatHeader::root_offset},
    {"new_lru", &DatHeader::new_lru},
    {"old_lru", &DatHeader::old_lru},
    {"use_lru", &DatHeader::use_lru},
    {"master_map_id", &DatHeader::master_map_id},
    {"engine_version", &DatHeader::engine_version},
    {"game_version", &DatHeader::game_version},
};
// version_string sits between game_version and version_minor.

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  // Two lowercase hex digits per byte, e.g. bytes 0x0A 0xFF give 0aff.
  std::string text;
  for (const std::uint8_t b : bytes) text += fmt::format("{:02x}", b);
  return text;
}

// What info reports about an archive's entries.
struct EntryCounts {
  std::uint64_t entries = 0;
  std::uint64_t compressed = 0;
  std::uint64_t stored_bytes = 0;
  std::map<std::uint32_t, std::uint64_t> per_type;  // by type number, ascending
};

EntryCounts count_entries(const wrenfallow::dat::DatDatabase& db) {
  EntryCounts counts;
  const auto kind = db.dat_kind();
  for (const auto& [id, entry] : db.files()) {
    ++counts.entries;
    if (entry.is_compressed()) ++counts.compressed;
    counts.stored_bytes += entry.size;
    // Keyed by the type's number rather than the type itself, so the map sorts numerically;
    // type_name_of turns each number back into a name.
    ++counts.per_type[DatFileType::from_id_in_dat(id, kind).to_u32()];
  }
  return counts;
}

std::string_view type_name_of(std::uint32_t number) {
  // Rebuilds the type from its number; only numbers produced by to_u32 reach here.
  return debug_name(DatFileType(static_cast<DatFileType::Value>(number)));
}

void print_json(const InfoOptions& options, const wrenfallow::dat::DatDatabase& db, std::uint64_t file_length,
                const EntryCounts& counts) {
  const DatHeader& header = db.header();
  Json header_json = Json::object();
  // Header values stay JSON numbers here; only the text output shows magic as hex.
  for (const HeaderField& field : kNumberFields) header_json[field.name] = header.*field.member;
  header_json["version_string"] = hex_text(header.version_string);
  header_json["version_minor"] = header.version_minor;

  Json types = Json::object();
  // Keys are type names, inserted in ascending type number, an order ordered_json keeps.
  for (const auto& [number, count] : counts.per_type) types[std::string(type_name_of(number))] = count;

  Json info = Json::object();
  info["path"] = options.archive.string();
  info["kind"] = debug_name(db.dat_kind());
  info["file_length"] = file_length;
  info["header"] = std::move(header_json);
  info["entries"] = counts.entries;
  info["compressed_entries"] = counts.compressed;
  info["stored_bytes"] = counts.stored_bytes;
  info["types"] = std::move(types);
  print_json_line(info);
}

void print_text(const InfoOptions& options, const wrenfallow::dat::DatDatabase& db, std::uint64_t file_length,
                const EntryCounts& counts) {
  // Top-level keys are padded to 22 columns and nested ones are indented two and padded to 20, so
  // all values line up in one column.
  const auto line = [](std::string_view key, const auto& value) { print_output("{:<22}{}\n", key, value); };
  const auto nested = [](std::string_view key, const auto& value) { print_output("  {:<20}{}\n", key, value); };
  const DatHeader& header = db.header();
  line("path", options.archive.string());
  line("kind", debug_name(db.dat_kind()));
  line("file length", file_length);
  line("entries", counts.entries);
  line("compressed entries", counts.compressed);
  line("stored bytes", counts.stored_bytes);
  print_output("header\n");
  for (const HeaderField& field : kNumberFields) {
    // Magic alone is shown as eight-digit hex, e.g. a value of 255 prints as 0x000000FF; every
    // other field prints in decimal.
    if (field.member == &DatHeader::magic) {
      nested(field.name, fmt::format("0x{:08X}", header.magic));
    } else {
      nested(field.name, header.*field.member);
    }
  }
  nested("version_string", hex_text(header.version_string));
  nested("version_minor", header.version_minor);
  print_output("types\n");
  for (const auto& [number, count] : counts.per_type) nested(type_name_of(number), count);
}

}  // namespace

int run_info(const InfoOptions& options) {
  int status = kExitSuccess;
  auto db = open_archive(options.archive, status);
  if (!db) return status;
  std::error_code error;
  // The error_code overload does not throw; on failure the length is passed as 0 below rather than
  // failing the command.
  const std::uintmax_t file_length = std::filesystem::file_size(options.archive, error);
  const EntryCounts counts = count_entries(*db);
  if (options.json) {
    print_json(options, *db, error ? 0 : file_length, counts);
  } else {
    print_text(options, *db, error ? 0 : file_length, counts);
  }
  // Always succeeds once the archive opens; output errors are caught when main finishes standard
  // output.
  return kExitSuccess;
}

}  // namespace archive_tool
