// A test program on the installed case runner: two cases, the second failing
// on purpose so that a run shows a failure report and ends with status 101.
// Each case is declared in one line with case_runner::make_case.
//
//   runner_demo [FILTER] [--list] [--format terse|json|junit] [--help] ...
#include <array>
#include <string>

#include <case_runner/assert.hpp>
#include <case_runner/make_case.hpp>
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

// One line per case: the name, the body, and the position of the line for
// the json listing; every other field keeps its default (a unit case, run by
// default, expected to pass).
constexpr std::array kCases = {
    case_runner::make_case("reversing_twice_gives_the_original", &reversing_twice_gives_the_original),
    case_runner::make_case("reversing_once_gives_the_original", &reversing_once_gives_the_original),
};

}  // namespace

int main() {
  // Reads the command line itself; returns only when every selected case
  // passed, otherwise ends the process with status 101.
  case_runner::test_main(kCases);
  return 0;
}
