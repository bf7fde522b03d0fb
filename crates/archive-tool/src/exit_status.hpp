#pragma once

namespace archive_tool {

// The program's exit statuses.
inline constexpr int kExitSuccess = 0;
// The archive has a problem, an entry cannot be read, or output failed.
inline constexpr int kExitArchiveProblem = 1;
// A usage error, or the archive file cannot be opened at all.
inline constexpr int kExitUsage = 2;

}  // namespace archive_tool
