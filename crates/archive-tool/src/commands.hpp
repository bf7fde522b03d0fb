#pragma once

#include "command_options.hpp"

namespace archive_tool {

// The commands. Each writes its output to standard output and its errors to
// standard error, and returns the program's exit status (exit_status.hpp).

// The header's fields, the kind, the file's length, entry counts, stored
// bytes and entries per type.
int run_info(const InfoOptions& options);
// One line per selected entry, ascending by id.
int run_list(const ListOptions& options);
// One entry's content (or stored bytes) to standard output.
int run_cat(const CatOptions& options);
// Each selected entry to DIRECTORY/<type name>/<8 hex digits>.bin.
int run_extract(const ExtractOptions& options);
// Every block of the archive read once; every problem, then a summary.
int run_check(const CheckOptions& options);
// DualDidMapper records as JSON.
int run_dual_did_mappers(const DualDidMapperOptions& options);

}  // namespace archive_tool
