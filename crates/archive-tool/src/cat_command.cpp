/*
 * Writes one entry's bytes to standard output: decompressed through get_file, or with --raw, the
 * stored bytes read at the entry's offset and size. It refuses to write to a terminal unless
 * forced, and maps each failure to an exit status.
 */
#include <unistd.h>

#include <wrenfallow/dat/error.hpp>

#include "commands.hpp"
#include "diagnostics.hpp"
#include "exit_status.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"

namespace archive_tool {

int run_cat(const CatOptions& options) {
  if (!options.force && ::isatty(STDOUT_FILENO) != 0) {
    report_error("refusing to write an entry's bytes to a terminal; redirect standard output or use --force");
    return kExitUsage;
  }
  int status = kExitSuccess;
  auto db = open_archive(options.archive, status);
  if (!db) return status;

  // Starts as not-found, so a --raw id that is absent from the directory reaches the same error
  // report.
  wrenfallow::dat::DatResult<std::vector<std::uint8_t>> bytes = std::unexpected(wrenfallow::dat::DatError::not_found(options.id));
  if (!options.raw) {
    bytes = db->get_file(options.id);
  } else if (const auto found = db->files().find(options.id); found != db->files().end()) {
    bytes = db->read_file_data(found->second.offset, found->second.size);
  }
  if (!bytes) {
    report_error(bytes.error().display());
    return kExitArchiveProblem;
  }
  write_output(*bytes);
  return kExitSuccess;
}

}  // namespace archive_tool
