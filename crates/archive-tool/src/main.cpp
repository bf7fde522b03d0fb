// wrenfallow-dat: inspect, extract and check block-structured .dat archives.
#include <exception>
#include <string>
#include <variant>

#include "command_line.hpp"
#include "commands.hpp"
#include "standard_output.hpp"
#include "exit_status.hpp"

namespace {

// One overload per command's options type; std::visit picks the one that matches the parsed
// variant.
struct RunCommand {
  int operator()(const archive_tool::InfoOptions& o) const { return archive_tool::run_info(o); }
  int operator()(const archive_tool::ListOptions& o) const { return archive_tool::run_list(o); }
  int operator()(const archive_tool::CatOptions& o) const { return archive_tool::run_cat(o); }
  int operator()(const archive_tool::ExtractOptions& o) const { return archive_tool::run_extract(o); }
  int operator()(const archive_tool::CheckOptions& o) const { return archive_tool::run_check(o); }
  int operator()(const archive_tool::DualDidMapperOptions& o) const { return archive_tool::run_dual_did_mappers(o); }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const archive_tool::ParsedCommandLine parsed = archive_tool::parse_command_line(argc, argv);
    // No command means parsing ended the run itself and chose its own status.
    if (!parsed.command) return parsed.exit_status;
    // Output is buffered before any command runs, so finishing it below is where a write failure
    // shows up.
    archive_tool::buffer_standard_output();
    const int status = std::visit(RunCommand{}, *parsed.command);
    // A failed flush turns success into the archive-problem status but never replaces a failure
    // status a command already returned.
    if (!archive_tool::finish_standard_output() && status == archive_tool::kExitSuccess) {
      return archive_tool::kExitArchiveProblem;
    }
    return status;
  } catch (const std::exception& error) {
    // Only running out of memory gets here; say so rather than abort.
    archive_tool::write_error_output(std::string("wrenfallow-dat: ") + error.what() + "\n");
  } catch (...) {
    archive_tool::write_error_output("wrenfallow-dat: unexpected failure\n");
  }
  // Both catch paths end here with the archive-problem status.
  return archive_tool::kExitArchiveProblem;
}
