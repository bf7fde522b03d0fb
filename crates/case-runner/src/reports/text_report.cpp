/*
 * Holds the text pieces shared by the pretty and terse reports: listed-case lines, the running
 * header, the long-running notice, the output sections and the closing summary. Single events are
 * written at once through write. section, successes_if_shown and summary only return text, which
 * the reports' run_end joins and writes in one go.
 */
#include "reports/text_report.hpp"

#include "case_runner/text_format.hpp"

#include <algorithm>

#include "reports/listing_text.hpp"
#include "reports/time_format.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner {

std::string shown_output(const CompletedCase& result) {
  // Only a failure with a note appends "note: " and the note after the output. Invalid UTF-8 is
  // replaced in either case.
  if (result.outcome.kind != OutcomeKind::FailedWithNote) return wrenfallow::utf8::lossy(result.captured_output);
  return wrenfallow::utf8::lossy(result.captured_output + "note: " + result.outcome.note);
}

WriteResult TextReport::listed_case(const CaseDescriptor& c) { return write(listing_line(c)); }

WriteResult TextReport::run_start(std::size_t selected, std::optional<std::uint64_t> shuffle_seed) {
  const std::string seed =
      shuffle_seed ? detail::format(" (shuffle seed: {})", *shuffle_seed) : std::string();
  return write(
      detail::format("\nrunning {} {}{}\n", selected, selected == 1 ? "test" : "tests", seed));
}

WriteResult TextReport::long_running(const CaseDescriptor& c) {
  return write(detail::format("test {} has been running for over 60 seconds\n", c.name));
}

std::string TextReport::section(std::string_view title,
                                const std::vector<CompletedCase>& cases) {
  const std::string title_line = detail::format("\n{}:\n", title);
  std::string blocks;
  // A name is collected for every case, but an output block only for cases whose shown output is
  // non-empty.
  std::vector<std::string_view> names;
  for (const CompletedCase& c : cases) {
    names.push_back(c.descriptor->name);
    const std::string output = shown_output(c);
    if (output.empty()) continue;
    blocks += detail::format("---- {} stdout ----\n{}\n", c.descriptor->name, output);
  }
  // The name list is sorted, while the output blocks keep the order of the cases.
  std::ranges::sort(names);
  std::string text = title_line;
  // The title appears twice, before the output blocks and again before the names. With no blocks,
  // the two title lines follow each other directly.
  if (!blocks.empty()) text += "\n" + blocks;
  text += title_line;
  for (std::string_view name : names) text += detail::format("    {}\n", name);
  return text;
}

std::string TextReport::successes_if_shown(const RunState& state) const {
  return style_.show_output ? section("successes", state.passes) : std::string();
}

std::string TextReport::summary(const RunState& state) const {
  // Any failure makes the verdict a red FAILED; otherwise it is a green ok.
  const std::string verdict =
      state.any_failed() ? paint("FAILED", Colour::Red) : paint("ok", Colour::Green);
  return detail::format(
      "\ntest result: {}. {} passed; {} failed; {} ignored; {} measured; {} filtered out; "
      "finished in {}\n\n",
      verdict, state.passed, state.failed, state.ignored, state.measured, state.filtered_out,
      format_elapsed(state.elapsed));
}

}  // namespace case_runner
