/*
 * Rewrites test-runner reports so that text that changes from run to run becomes fixed tokens.
 * mask_run_details applies the regex table from masks() in table order. sort_case_lines first
 * splits one-line junit output into lines with break_junit_cases, then sorts each unbroken run of
 * case lines in place, and every other line keeps its position. take_source_position pulls the
 * line:column after a named file's panic marker out of a report and masks it.
 */
#include "test_harness/report_masks.hpp"

#include <algorithm>
#include <regex>
#include <vector>

namespace test_harness {
namespace {

struct Mask {
  std::regex pattern;
  const char* replacement;
};

const std::vector<Mask>& masks() {
  static const std::vector<Mask> all = {
      {std::regex(R"(finished in [0-9]+\.[0-9]{2}s)"), "finished in {elapsed}s"},
      {std::regex(R"(("exec_time": )[0-9]+(\.[0-9]+)?)"), "$1{seconds}"},
      {std::regex(R"( <[0-9]+\.[0-9]{3}s>)"), " <{case time}>"},
      {std::regex(R"(time="[0-9]+\.[0-9]+")"), R"(time="{seconds}")"},
      {std::regex(R"((thread '[^']*' )\([0-9]+\))"), "$1({tid})"},
      {std::regex(R"((crates/case-runner/src/[a-z_/]+\.cpp):[0-9]+:[0-9]+:)"), "$1:{line}:{column}:"},
      {std::regex("\x1b"), "{ESC}"},
  };
  return all;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // An empty text gives no lines, and a final line feed adds no empty last line: "a\nb\n" gives
  // {"a", "b"}.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_case_line(std::string_view line) {
  return (line.starts_with("test ") && line.find(" ... ") != std::string_view::npos) ||
         line.starts_with(R"({ "type": "test")") || line.starts_with("<testcase ");
}

// Junit puts a whole run on one line: break it before each case element and
// before the closing elements, so the cases can be sorted like lines.
std::string break_junit_cases(std::string_view report) {
  // The (.) capture needs a character before the element and is written back ahead of the new line
  // feed, so an element at the very start of the text is not broken.
  static const std::regex before_case("(.)<testcase ");
  static const std::regex before_end("(.)(<system-out/><system-err/></testsuite>)");
  std::string text = std::regex_replace(std::string(report), before_case, "$1\n<testcase ");
  return std::regex_replace(text, before_end, "$1\n$2");
}

}  // namespace

std::string mask_run_details(std::string_view report) {
  std::string text(report);
  for (const Mask& mask : masks()) text = std::regex_replace(text, mask.pattern, mask.replacement);
  return text;
}

std::string sort_case_lines(std::string_view report) {
  const std::string broken = break_junit_cases(report);
  std::vector<std::string> lines = split_lines(broken);
  auto block_start = lines.begin();
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    // Each line that is not a case line ends the block before it: that block is sorted, and the
    // next block starts after the line, so the line itself never moves.
    if (!is_case_line(*it)) {
      std::sort(block_start, it);
      block_start = it + 1;
    }
  }
  // The last block, which runs to the end of the report.
  std::sort(block_start, lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted.append(line).append(1, '\n');
  // A report that did not end with a line feed keeps that.
  if (!broken.empty() && broken.back() != '\n') sorted.pop_back();
  return sorted;
}

SourcePosition take_source_position(std::string_view report, std::string_view source_path) {
  const std::string marker = "panicked at " + std::string(source_path) + ":";
  const std::size_t at = report.find(marker);
  // Without the marker the position is empty and the report comes back unmasked.
  if (at == std::string_view::npos) return {"", std::string(report)};
  const std::size_t start = at + marker.size();
  // The position ends at the second colon after the path: with "b.cpp:120:5:" it is "120:5".
  const std::size_t end = report.find(':', report.find(':', start) + 1);
  if (end == std::string_view::npos) return {"", std::string(report)};
  SourcePosition result;
  result.position = std::string(report.substr(start, end - start));
  result.masked = std::string(report.substr(0, start)) + "{line}:{column}" + std::string(report.substr(end));
  return result;
}

}  // namespace test_harness
