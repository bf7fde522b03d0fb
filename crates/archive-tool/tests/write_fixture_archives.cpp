// Writes the tool tests' fixture archives into a folder, to look at them or
// to try the program on them by hand.
//
//   write_fixture_archives FOLDER
#include <cstdio>
#include <filesystem>

#include "tool_archives.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    (void)std::fputs("usage: write_fixture_archives FOLDER\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  tool_tests::write_fixture_archives(argv[1]);
  return testing::Test::HasFailure() ? 1 : 0;
}
