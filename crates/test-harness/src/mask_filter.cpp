// Standard input to standard output through the report masks, for the
// end-to-end shell scripts (a terminal in tmux, JSON and XML parsers):
//
//   e2e_mask [--sort-cases]
//
// With --sort-cases the per-case lines are also sorted, for parallel runs.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "test_harness/report_masks.hpp"

int main(int argc, char** argv) {
  const bool sort_cases = argc == 2 && std::string_view(argv[1]) == "--sort-cases";
  if (argc > 2 || (argc == 2 && !sort_cases)) {
    (void)std::fputs("usage: e2e_mask [--sort-cases]\n", stderr);
    return 2;
  }
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  std::string output = test_harness::mask_run_details(input);
  if (sort_cases) output = test_harness::sort_case_lines(output);
  std::cout << output;
  std::cout.flush();
  return std::cout ? 0 : 1;
}
