/*
 * Builds the text printed for --help: a usage line with the invocation name, one row per shown
 * option, then a fixed epilogue. Each row starts with the option's spellings and hint, padded to
 * column 24, or left alone on its own line when they reach that column. The help text follows,
 * wrapped greedily at 54 characters per row, with continuation rows indented to the same column.
 * Widths count UTF-8 characters, not bytes.
 */
#include "case_runner/help_text.hpp"

#include "case_runner/text_format.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/option_table.hpp"

namespace case_runner {
namespace {

using detail::OptionEntry;

// Option rows are padded to this column; their help text starts there.
constexpr std::size_t kHelpColumn = 24;
// Help text is set into rows of at most this many characters.
constexpr std::size_t kHelpWidth = 54;

// Appended as it stands after the option rows and never wrapped, so its line breaks are the final
// ones.
constexpr std::string_view kEpilogue =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    plain test       - A function run as a test. It takes no arguments and\n"
    "                       passes by returning.\n"
    "    benchmark        - A function run as a benchmark, only with --bench.\n"
    "    expected failure - The test passes only if it stops with a failed\n"
    "                       assertion. A text may be given that the failure\n"
    "                       message must then contain.\n"
    "    ignored          - The test is skipped in normal runs; --ignored or\n"
    "                       --include-ignored runs it.\n";

// Only these six ASCII bytes count as space; no byte of a multi-byte UTF-8 character is among
// them, so words containing such characters stay whole.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Leaves an all-space text empty, which the wrapping loop treats as no help at all.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Characters, not bytes: UTF-8 continuation bytes do not count.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

// The words are views into `line`, so they are valid only while the help text they came from is;
// the table's static strings outlast every use here.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    if (line.empty()) return words;
    std::size_t end = 0;
    while (end < line.size() && !is_space(line[end])) ++end;
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

// Greedy fill, one source line at a time: line breaks of the help text are
// kept, runs of white space collapse, and a line without words disappears.
std::vector<std::string> wrap_help(std::string_view help) {
  std::vector<std::string> rows;
  // Trimming first drops a leading blank line and the trailing newline that some help texts end
  // with, such as the colour help.
  std::string_view rest = trim(help);
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    // With no newline left, the remainder is the last line and the loop ends after it.
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    std::string row;
    for (const std::string_view word : split_words(line)) {
      // A word starts a new row when the row, a space and the word would pass 54 characters. A
      // 50-character row and a 4-character word make 55, so the word moves down. A single word
      // longer than 54 still goes onto an empty row rather than being split.
      if (!row.empty() && char_count(row) + 1 + char_count(word) > kHelpWidth) {
        rows.push_back(std::move(row));
        row.clear();
      }
      if (!row.empty()) row.push_back(' ');
      row.append(word);
    }
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// The parts with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// Produces "    -h, --help " for an option with both forms, "        --test-threads n_threads" for
// one with only a long form, and "    -Z unstable-options" for one with only a short form. A flag
// keeps the space after its long name, because its hint is empty.
std::string option_names(const OptionEntry& entry) {
  std::string names = "    ";
  if (entry.short_name != '\0') {
    names += detail::format("-{}{}", entry.short_name, entry.long_name.empty() ? " " : ", ");
  } else {
    // These four spaces take the place of "-x, ", so long names line up whether or not a short
    // form exists.
    names += "    ";
  }
  if (!entry.long_name.empty()) names += detail::format("--{} ", entry.long_name);
  names += entry.hint;
  return names;
}

std::string option_row(const OptionEntry& entry) {
  const std::string indent = "\n" + std::string(kHelpColumn, ' ');
  std::string row = option_names(entry);
  // "    -h, --help " is 15 characters and is padded with 9 spaces. "        --test-threads
  // n_threads" is 32, so its help starts on the next line at column 24.
  if (char_count(row) < kHelpColumn) {
    row.append(kHelpColumn - char_count(row), ' ');
  } else {
    row += indent;
  }
  // Joining the wrapped rows with the newline-plus-24-spaces indent puts every continuation row
  // under the first one.
  row += joined(wrap_help(entry.help), indent);
  return row;
}

}  // namespace

// Hidden entries are left out. The rows are joined by single newlines, and two empty lines
// separate them from the epilogue.
std::string help_text(std::string_view program) {
  std::vector<std::string> rows;
  for (const OptionEntry& entry : detail::option_table()) {
    if (entry.shown_in_help) rows.push_back(option_row(entry));
  }
  return detail::format("Usage: {} [OPTIONS] [FILTERS...]\n\nOptions:\n{}\n\n\n{}", program,
                        joined(rows, "\n"), kEpilogue);
}

}  // namespace case_runner
