// A test program on the installed case runner: two cases, the second failing
// on purpose so that a run shows a failure report and ends with status 101.
//
//   runner_demo [FILTER] [--list] [--format terse|json|junit] [--help] ...
#include <array>
#include <string>
#include <string_view>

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

// Every other descriptor field keeps its default: run by default, expected
// to pass, no source position for the json listing.
constexpr case_runner::CaseDescriptor unit_case(std::string_view name, void (*body)()) {
  case_runner::CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.case_type = case_runner::CaseType::Unit;
  descriptor.body = body;
  return descriptor;
}

constexpr std::array kCases = {
    unit_case("reversing_twice_gives_the_original", &reversing_twice_gives_the_original),
    unit_case("reversing_once_gives_the_original", &reversing_once_gives_the_original),
};

}  // namespace

int main() {
  // Reads the command line itself; returns only when every selected case
  // passed, otherwise ends the process with status 101.
  case_runner::test_main(kCases);
  return 0;
}
