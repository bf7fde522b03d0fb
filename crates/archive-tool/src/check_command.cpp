/*
 * Implements the check command: opens the archive, scans every entry chain and directory-node
 * chain, then prints each problem and a summary. Owner numbers run through the entries in
 * db.files() order, then through the directory nodes. Owners decodes that numbering when shared
 * blocks become cross-link problems. Problems print as aligned text or as JSON Lines, and any
 * problem makes the exit status kExitArchiveProblem.
 */
#include <fmt/format.h>

#include <filesystem>
#include <span>
#include <vector>

#include "block_ledger.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "entry_scan.hpp"
#include "entry_id.hpp"
#include "exit_status.hpp"
#include "json_output.hpp"
#include "wrenfallow/heap_settings.hpp"
#include "open_archive.hpp"
#include "standard_output.hpp"
#include "problem.hpp"
#include "progress_line.hpp"

namespace archive_tool {
namespace {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::PositionedFile;

// Stays all zero when the archive cannot be opened, so the summary then reports zero entries,
// blocks and bytes.
struct CheckTotals {
  std::uint64_t entries = 0;
  std::uint64_t blocks = 0;
  std::uint64_t stored_bytes = 0;
};

// Names the owners of a BlockLedger: entries by their position in `ids`,
// then directory nodes by their position in the walk.
class Owners {
 public:
  Owners(const std::vector<std::uint32_t>& ids, std::span<const std::uint32_t> nodes) : ids_(ids), nodes_(nodes) {}

  // Owners below ids.size() are entries and the rest index the nodes. For example, with 10
  // entries, owner 12 is nodes[2].
  bool is_entry(std::uint32_t owner) const { return owner < ids_.size(); }
  std::uint32_t node_offset(std::uint32_t owner) const { return nodes_[owner - ids_.size()]; }
  std::optional<std::uint32_t> entry_id(std::uint32_t owner) const {
    if (!is_entry(owner)) return std::nullopt;
    return ids_[owner];
  }
  std::string describe(std::uint32_t owner) const {
    if (is_entry(owner)) return fmt::format("entry {}", format_entry_id(ids_[owner]));
    return fmt::format("directory node at offset {}", node_offset(owner));
  }

 private:
  const std::vector<std::uint32_t>& ids_;
  std::span<const std::uint32_t> nodes_;
};

Problem cross_link_problem(const BlockLedger::SharedBlock& shared, const Owners& owners) {
  // The problem is filed under the second owner's entry id, or else the first's. Two directory
  // nodes leave it with no id.
  Problem problem{ProblemKind::CrossLinked, owners.entry_id(shared.second), {}};
  if (!problem.id) problem.id = owners.entry_id(shared.first);
  if (shared.first == shared.second) {
    problem.detail = fmt::format("block at offset {} comes twice in the chain of {}", shared.block,
                                 owners.describe(shared.first));
  } else if (!owners.is_entry(shared.first) && !owners.is_entry(shared.second) &&
             owners.node_offset(shared.first) == owners.node_offset(shared.second)) {
    problem.detail = fmt::format("block at offset {} belongs to {}, which the directory reaches twice",
                                 shared.block, owners.describe(shared.first));
  } else {
    problem.detail = fmt::format("block at offset {} belongs to both {} and {}", shared.block,
                                 owners.describe(shared.first), owners.describe(shared.second));
  }
  return problem;
}

// Reads every chain once (an entry's or a directory node's, noting its
// blocks), checks compressed streams and DualDidMapper records, and finally
// which blocks two chains share.
void check_archive(const DatDatabase& db, const std::filesystem::path& path, bool show_progress,
                   std::vector<Problem>& problems, CheckTotals& totals) {
  // ids follows db.files() order, which is also the order the scan numbers entry owners, so ids[i]
  // names owner i.
  std::vector<std::uint32_t> ids;
  ids.reserve(db.files().size());
  for (const auto& [id, entry] : db.files()) {
    ids.push_back(id);
    totals.stored_bytes += entry.size;
  }
  totals.entries = ids.size();
  ProgressLine progress(show_progress, "check", ids.size(), totals.stored_bytes);

  // A second descriptor lets the scan read large pieces of the file at once;
  // without it every chain is read through the library alone.
  const auto file = PositionedFile::open_read_only(path);
  EntryScan scan = scan_entries(db, file ? &*file : nullptr,
                                [&progress](std::uint64_t entries, std::uint64_t bytes) { progress.update(entries, bytes); });
  // The scan's problems replace the list, so cross-link problems come after all per-entry
  // problems.
  problems = std::move(scan.problems);

  const Owners owners(ids, db.directory_node_offsets());
  for (const BlockLedger::SharedBlock& shared : scan.ledger.shared_blocks()) {
    problems.push_back(cross_link_problem(shared, owners));
  }
  // Reuses the order that shared_blocks already sorted the ledger into.
  totals.blocks = scan.ledger.distinct_blocks();
  progress.finish();
}

void print_problem(const Problem& problem, bool json) {
  if (json) {
    Json line = Json::object();
    line["problem"] = problem_name(problem.kind);
    line["id"] = problem.id ? Json(*problem.id) : Json(nullptr);
    line["detail"] = problem.detail;
    print_json_line(line);
    return;
  }
  print_output("{:<12}  {:<10}  {}\n", problem_name(problem.kind), problem.id ? format_entry_id(*problem.id) : "-",
             problem.detail);
}

void print_summary(const CheckTotals& totals, std::size_t problem_count, bool json) {
  if (json) {
    Json line = Json::object();
    line["entries"] = totals.entries;
    line["blocks"] = totals.blocks;
    line["stored_bytes"] = totals.stored_bytes;
    line["problems"] = problem_count;
    print_json_line(line);
    return;
  }
  std::string verdict = fmt::format("{} problems", problem_count);
  // Picks the wording: 0 gives "no problems", 1 gives "1 problem", and any other count gives "N
  // problems".
  if (problem_count == 0) verdict = "no problems";
  if (problem_count == 1) verdict = "1 problem";
  print_output("checked {} entries, {} blocks, {} stored bytes: {}\n", totals.entries, totals.blocks,
             totals.stored_bytes, verdict);
}

}  // namespace

int run_check(const CheckOptions& options) {
  wrenfallow::keep_freed_heap_memory();
  std::vector<Problem> problems;
  CheckTotals totals;
  auto db = DatDatabase::open(options.archive);
  if (!db) {
    // A failure that open_failure_status classes as usage is reported alone, with no summary. Any
    // other open failure becomes a Directory problem, and the summary still prints.
    if (open_failure_status(db.error()) == kExitUsage) {
      report_error(db.error().display());
      return kExitUsage;
    }
    // The library loads the header and directory whole or not at all, so
    // there is nothing further to read.
    problems.push_back({ProblemKind::Directory, std::nullopt, db.error().display()});
  } else {
    check_archive(*db, options.archive, progress_wanted(options.quiet), problems, totals);
  }
  for (const Problem& problem : problems) print_problem(problem, options.json);
  print_summary(totals, problems.size(), options.json);
  return problems.empty() ? kExitSuccess : kExitArchiveProblem;
}

}  // namespace archive_tool
