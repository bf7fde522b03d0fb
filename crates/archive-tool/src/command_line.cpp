/*
 * Builds the CLI11 tree of six subcommands, all writing into one shared RawOptions, parses argv,
 * and turns the chosen subcommand into its typed options. Id, range and type texts are checked
 * only after CLI11 has finished, by throwing UsageError, which is caught beside CLI11's own
 * errors. Help and version return CLI11's exit code with no command. Every parse or usage error is
 * reported on standard error and gives kExitUsage.
 */
#include "command_line.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "entry_id.hpp"
#include "exit_status.hpp"
#include "type_names.hpp"

#ifndef WRENFALLOW_DAT_TOOL_VERSION
#error "the build defines WRENFALLOW_DAT_TOOL_VERSION"
#endif

namespace archive_tool {
namespace {

// A usage error found after CLI11 has read the line: reported like CLI11's
// own, then the program ends with kExitUsage.
struct UsageError {
  std::string message;
};

// The raw texts of the options every command may have; turned into typed
// options once CLI11 has read them.
struct RawOptions {
  std::string archive;
  std::string directory;
  std::string id;
  std::string id_range;
  std::vector<std::string> types;
  bool json = false;
  bool raw = false;
  bool force = false;
  bool overwrite = false;
  bool quiet = false;
};

constexpr const char* kIdHelp = "0x and 1 to 8 hexadecimal digits, or a decimal number";

// Throws rather than returning, so a bad id inside an options initializer aborts straight to the
// single UsageError handler.
std::uint32_t parse_id_or_throw(const std::string& text) {
  const auto id = parse_entry_id(text);
  if (!id) throw UsageError{fmt::format("invalid id '{}': write {}", text, kIdHelp)};
  return *id;
}

EntrySelection selection_of(const RawOptions& raw) {
  EntrySelection selection;
  // One unknown name rejects the whole command line. With no --type, selection.types stays empty.
  for (const std::string& name : raw.types) {
    const auto type = find_file_type(name);
    if (!type) throw UsageError{fmt::format("unknown type name '{}'", name)};
    selection.types.push_back(*type);
  }
  // Empty text means --id was not given, so selection.ids is left as it was.
  if (!raw.id_range.empty()) {
    const auto range = parse_id_range(raw.id_range);
    if (!range) {
      throw UsageError{fmt::format("invalid id range '{}': write LOW or LOW-HIGH, each {}, LOW not above HIGH",
                                   raw.id_range, kIdHelp)};
    }
    selection.ids = range;
  }
  return selection;
}

CLI::Option* add_archive(CLI::App& command, RawOptions& raw) {
  return command.add_option("ARCHIVE", raw.archive, "The archive file")->required();
}

void add_selection(CLI::App& command, RawOptions& raw) {
  // expected(1) with TakeAll makes each --type take one name and keeps every repetition, so --type
  // a --type b collects both.
  command.add_option("--type", raw.types, "Only entries of this type (a library type name, any case); repeatable")
      ->type_name("NAME")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.add_option("--id", raw.id_range, "Only entries with ids in this inclusive range")
      ->type_name("LOW[-HIGH]");
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  CLI::App app("Inspect, extract and check block-structured .dat archives.", "wrenfallow-dat");
  app.set_version_flag("--version", "wrenfallow-dat " WRENFALLOW_DAT_TOOL_VERSION);
  // Exactly one subcommand must be parsed, so the final else of the dispatch below can only be
  // ddm.
  app.require_subcommand(1);
  app.footer(fmt::format("Ids are written {}. Exit status: 0 success, 1 archive problem or unreadable entry,\n"
                         "2 usage error or archive file that cannot be opened.",
                         kIdHelp));

  // Shared by all subcommands. Only one is parsed, so no field mixes values from two commands.
  RawOptions raw;
  CLI::App* info = app.add_subcommand("info", "Show the header, kind, size and entry counts of an archive");
  add_archive(*info, raw);
  info->add_flag("--json", raw.json, "One JSON document");

  CLI::App* list = app.add_subcommand("ls", "List entries, ascending by id");
  add_archive(*list, raw);
  add_selection(*list, raw);
  list->add_flag("--json", raw.json, "JSON Lines: one object per entry");

  CLI::App* cat = app.add_subcommand("cat", "Write one entry's content to standard output");
  add_archive(*cat, raw);
  cat->add_option("ID", raw.id, "The entry's id")->required();
  cat->add_flag("--raw", raw.raw, "The stored bytes, not decompressed");
  cat->add_flag("--force", raw.force, "Write even when standard output is a terminal");

  CLI::App* extract = app.add_subcommand("extract", "Write entries to DIR/<type name>/<8 hex digits>.bin");
  add_archive(*extract, raw);
  extract->add_option("DIR", raw.directory, "The folder to write into (made if missing)")->required();
  add_selection(*extract, raw);
  extract->add_flag("--raw", raw.raw, "Write the stored bytes, not decompressed");
  extract->add_flag("--overwrite", raw.overwrite, "Replace files that exist");
  extract->add_flag("--quiet", raw.quiet, "No progress line");

  CLI::App* check = app.add_subcommand("check", "Read the whole archive and report every problem");
  add_archive(*check, raw);
  check->add_flag("--json", raw.json, "JSON Lines: one object per problem, then the summary");
  check->add_flag("--quiet", raw.quiet, "No progress line");

  CLI::App* ddm = app.add_subcommand("ddm", "DualDidMapper records as JSON: one, or all ascending by id");
  add_archive(*ddm, raw);
  ddm->add_option("ID", raw.id, "The record's id (all records when left out)");

  try {
    app.parse(argc, argv);
    ParsedCommandLine parsed;
    // Every subcommand makes ARCHIVE required, so raw.archive is filled whichever one parsed.
    const std::filesystem::path archive(raw.archive);
    if (info->parsed()) {
      parsed.command = InfoOptions{archive, raw.json};
    } else if (list->parsed()) {
      parsed.command = ListOptions{archive, selection_of(raw), raw.json};
    } else if (cat->parsed()) {
      parsed.command = CatOptions{archive, parse_id_or_throw(raw.id), raw.raw, raw.force};
    } else if (extract->parsed()) {
      parsed.command = ExtractOptions{archive,  raw.directory, selection_of(raw),
                                      raw.raw,  raw.overwrite, raw.quiet};
    } else if (check->parsed()) {
      parsed.command = CheckOptions{archive, raw.json, raw.quiet};
    } else {
      DualDidMapperOptions options{archive, std::nullopt};
      // Empty text means ID was left out, which leaves options.id unset so that every record is
      // listed.
      if (!raw.id.empty()) options.id = parse_id_or_throw(raw.id);
      parsed.command = options;
    }
    return parsed;
  } catch (const CLI::CallForHelp& e) {
    return {std::nullopt, app.exit(e, std::cout, std::cerr)};
  } catch (const CLI::CallForAllHelp& e) {
    return {std::nullopt, app.exit(e, std::cout, std::cerr)};
  } catch (const CLI::CallForVersion& e) {
    return {std::nullopt, app.exit(e, std::cout, std::cerr)};
  } catch (const CLI::ParseError& e) {
    report_error(fmt::format("{}\nRun 'wrenfallow-dat --help' for more information.", e.what()));
    return {std::nullopt, kExitUsage};
  } catch (const UsageError& e) {
    report_error(fmt::format("{}\nRun 'wrenfallow-dat --help' for more information.", e.message));
    return {std::nullopt, kExitUsage};
  }
}

}  // namespace archive_tool
