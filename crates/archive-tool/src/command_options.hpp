/*
 * Holds one plain options struct per subcommand, each led by the archive path. ToolCommand is a
 * variant carrying exactly one of them. parse_command_line fills the struct of the subcommand it
 * parsed.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "entry_selection.hpp"

namespace archive_tool {

// What each command was asked to do, as read from the command line.

struct InfoOptions {
  std::filesystem::path archive;
  bool json = false;
};

struct ListOptions {
  std::filesystem::path archive;
  EntrySelection selection;
  bool json = false;
};

struct CatOptions {
  std::filesystem::path archive;
  std::uint32_t id = 0;
  bool raw = false;
  bool force = false;
};

struct ExtractOptions {
  std::filesystem::path archive;
  std::filesystem::path directory;
  EntrySelection selection;
  bool raw = false;
  bool overwrite = false;
  bool quiet = false;
};

struct CheckOptions {
  std::filesystem::path archive;
  bool json = false;
  bool quiet = false;
};

struct DualDidMapperOptions {
  std::filesystem::path archive;
  // Unset means every DualDidMapper record is listed.
  std::optional<std::uint32_t> id;
};

using ToolCommand =
    std::variant<InfoOptions, ListOptions, CatOptions, ExtractOptions, CheckOptions, DualDidMapperOptions>;

}  // namespace archive_tool
