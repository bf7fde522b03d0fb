/*
 * Implements the extract command: it reads each selected entry, either as stored bytes (raw) or
 * decoded through the library, and writes it as the id in hex plus .bin under a folder named after
 * its type. Folders are opened on first use and kept in a map for the rest of the run. Unreadable
 * entries and existing files left alone are collected and reported after the progress line
 * finishes, so their messages never interleave with it. A failure to open a folder or write a file
 * stops the run at once.
 */
#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands.hpp"
#include "diagnostics.hpp"
#include "entry_id.hpp"
#include "exit_status.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"
#include "output_folder.hpp"
#include "progress_line.hpp"
#include "type_names.hpp"

namespace archive_tool {
namespace {

// Picks the singular only for exactly one, e.g. 1 entry but 0 entries and 2 entries.
std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

}  // namespace

// Streams: one entry in memory at a time, so memory stays at the directory
// plus the largest entry, whatever the archive holds.
int run_extract(const ExtractOptions& options) {
  int status = kExitSuccess;
  auto db = open_archive(options.archive, status);
  if (!db) return status;
  const auto kind = db->dat_kind();
  const std::vector<std::uint32_t> ids = selected_ids(*db, options.selection);
  std::uint64_t total_bytes = 0;
  // The sum is the progress line's total; every id came from the directory, so find always
  // succeeds.
  for (const std::uint32_t id : ids) total_bytes += db->files().find(id)->second.size;

  // One folder per type name; the names are the library's fixed type names,
  // never text from the archive, so no entry can steer a path.
  std::map<std::string_view, OutputFolder> folders;
  std::vector<std::string> left_alone;
  std::vector<std::pair<std::uint32_t, std::string>> unreadable;
  std::uint64_t written_entries = 0;
  std::uint64_t written_bytes = 0;
  std::uint64_t entries_done = 0;
  std::uint64_t bytes_done = 0;
  ProgressLine progress(progress_wanted(options.quiet), "extract", ids.size(), total_bytes);
  for (const std::uint32_t id : ids) {
    const auto& entry = db->files().find(id)->second;
    auto bytes = options.raw ? db->read_file_data(entry.offset, entry.size) : db->get_file(id);
    // Progress counts stored sizes even for entries that fail to read, so it still reaches the
    // total computed above.
    progress.update(++entries_done, bytes_done += entry.size);
    if (!bytes) {
      unreadable.emplace_back(id, bytes.error().display());
      continue;
    }
    const std::string_view type = entry_type_name(id, kind);
    auto folder = folders.find(type);
    if (folder == folders.end()) {
      auto opened = OutputFolder::open(options.directory / type);
      if (!opened) {
        progress.finish();
        report_error(opened.error());
        return kExitArchiveProblem;
      }
      folder = folders.emplace(type, std::move(*opened)).first;
    }
    // Eight zero-padded uppercase hex digits, e.g. id 0x1A2B becomes 00001A2B.bin, so names sort
    // the same way ids do.
    const std::string name = fmt::format("{:08X}.bin", id);
    auto placed = folder->second.write_file(name, *bytes, options.overwrite);
    if (!placed) {
      progress.finish();
      report_error(fmt::format("{}: {}", (options.directory / type).string(), placed.error()));
      return kExitArchiveProblem;
    }
    if (*placed == PlaceOutcome::LeftExisting) {
      left_alone.push_back((options.directory / type / name).string());
      continue;
    }
    ++written_entries;
    written_bytes += bytes->size();
  }
  progress.finish();

  for (const std::string& path : left_alone) {
    report_error(fmt::format("{} exists, left alone (--overwrite replaces it)", path));
  }
  for (const auto& [id, text] : unreadable) report_error(fmt::format("entry {}: {}", format_entry_id(id), text));
  print_output("wrote {}, {}\n", plural(written_entries, "entry", "entries"),
             plural(written_bytes, "byte", "bytes"));
  // Existing files that were left alone do not fail the run; only unreadable entries do.
  return unreadable.empty() ? kExitSuccess : kExitArchiveProblem;
}

}  // namespace archive_tool
