#pragma once

#include <filesystem>
#include <optional>

#include <wrenfallow/dat/error.hpp>
#include <wrenfallow/dat/lib.hpp>

namespace archive_tool {

// The exit status an archive that fails to open ends the program with:
// kExitUsage when the file cannot be opened at all (PathError: missing,
// unreadable), kExitArchiveProblem for every other error, which means the
// file opened but its header or directory cannot be read.
int open_failure_status(const wrenfallow::dat::DatError& error) noexcept;

// Opens the archive; on failure reports the library's text on standard error
// and sets `exit_status` as open_failure_status says.
std::optional<wrenfallow::dat::DatDatabase> open_archive(const std::filesystem::path& path, int& exit_status);

}  // namespace archive_tool
