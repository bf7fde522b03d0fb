/*
 * Opens an archive through the library and maps open errors to exit statuses, reporting the
 * library's message before returning nothing.
 */
#include "open_archive.hpp"

#include "diagnostics.hpp"
#include "exit_status.hpp"

namespace archive_tool {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::DatError;

int open_failure_status(const DatError& error) noexcept {
  return error.is<DatError::PathError>() ? kExitUsage : kExitArchiveProblem;
}

std::optional<DatDatabase> open_archive(const std::filesystem::path& path, int& exit_status) {
  auto db = DatDatabase::open(path);
  if (!db) {
    report_error(db.error().display());
    // The status is set only on failure; on success the caller's value is left as it was.
    exit_status = open_failure_status(db.error());
    return std::nullopt;
  }
  return std::move(*db);
}

}  // namespace archive_tool
