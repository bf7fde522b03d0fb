/*
 * Implements the list command: it prints one row per selected entry in ascending id order, either
 * as fixed-width text columns under a header row or as one JSON object per line carrying the same
 * fields.
 */
#include <fmt/format.h>

#include "commands.hpp"
#include "entry_id.hpp"
#include "exit_status.hpp"
#include "json_output.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"
#include "type_names.hpp"

namespace archive_tool {

// Streams: one line per entry straight from the directory, so memory stays
// at the directory plus four bytes per selected id.
int run_list(const ListOptions& options) {
  int status = kExitSuccess;
  auto db = open_archive(options.archive, status);
  if (!db) return status;
  const auto kind = db->dat_kind();
  const std::vector<std::uint32_t> ids = selected_ids(*db, options.selection);

  // JSON output has no header row, so every line stays a self-contained object.
  if (!options.json) {
    print_output("{:<10}  {:<19}  {:>10}  {:>10}  {}  {:<10}  {:>10}  {:>10}\n", "ID", "TYPE", "OFFSET", "SIZE", "C",
               "FLAGS", "TIMESTAMP", "VERSION");
  }
  for (const std::uint32_t id : ids) {
    // Ids come from the directory itself, so find always hits.
    const auto& entry = db->files().find(id)->second;
    const std::string_view type = entry_type_name(id, kind);
    if (options.json) {
      Json line = Json::object();
      line["id"] = id;
      line["type"] = type;
      line["offset"] = entry.offset;
      line["size"] = entry.size;
      line["compressed"] = entry.is_compressed();
      line["flags"] = entry.bit_flags;
      line["timestamp"] = entry.timestamp;
      line["version"] = entry.version;
      print_json_line(line);
    } else {
      // Compressed shows as c or -, and flags as eight-digit hex; the widths match the header row
      // so the columns align.
      print_output("{:<10}  {:<19}  {:>10}  {:>10}  {}  0x{:08X}  {:>10}  {:>10}\n", format_entry_id(id), type,
                 entry.offset, entry.size, entry.is_compressed() ? 'c' : '-', entry.bit_flags, entry.timestamp,
                 entry.version);
    }
  }
  return kExitSuccess;
}

}  // namespace archive_tool
