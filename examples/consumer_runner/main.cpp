// A test program on the installed case runner: two cases, the second failing
// on purpose so that a run shows a failure report and ends with status 101.
//
//   runner_demo [FILTER] [--list] [--format terse|json|junit] [--help] ...
#include <array>
#include <string>

#include <case_runner/assert.hpp>
#include <case_runner/descriptor.hpp>
#include <case_runner/output.hpp>
#include <case_runner/runner.hpp>

namespace {

void reversing_twice_gives_the_original() {
  const std::string word = "wrenfallow";
  const std::string reversed(word.rbegin(), word.rend());
  case_runner::println("reversed: {}", reversed);
  case_runner::assert_eq(std::string(reversed.rbegin(), reversed.rend()), word);
}

void reversing_once_gives_the_original() {
  const std::string word = "wrenfallow";
  const std::string reversed(word.rbegin(), word.rend());
  case_runner::assert_eq(reversed, word, "a word is its own reverse");
}

constexpr std::array<case_runner::CaseDescriptor, 2> kCases = {{
    {.name = "reversing_twice_gives_the_original",
     .case_type = case_runner::CaseType::Unit,
     .body = &reversing_twice_gives_the_original},
    {.name = "reversing_once_gives_the_original",
     .case_type = case_runner::CaseType::Unit,
     .body = &reversing_once_gives_the_original},
}};

}  // namespace

int main() {
  // Reads the command line itself; returns only when every selected case
  // passed, otherwise ends the process with status 101.
  case_runner::test_main(kCases);
  return 0;
}
