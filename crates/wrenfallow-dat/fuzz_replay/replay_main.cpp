// Replays inputs through one fuzz target: `fuzz_replay_<target> DIR...` calls
// fuzz_one on every regular file of each directory, in name order. A broken
// property aborts; a missing directory or no input at all is an error too,
// so a misconfigured test cannot pass by replaying nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_target.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(dir)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::ranges::sort(files);
  return files;
}

std::vector<std::uint8_t> contents_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path dir = argv[i];
    if (!fs::is_directory(dir)) {
      (void)std::fprintf(stderr, "not a directory: %s\n", dir.c_str());
      return 1;
    }
    for (const fs::path& file : inputs_in(dir)) {
      // Shown before the input runs, so a crash names the input that caused it.
      (void)std::printf("replaying %s\n", file.c_str());
      (void)std::fflush(stdout);
      const std::vector<std::uint8_t> input = contents_of(file);
      fuzz_one(input.data(), input.size());
      ++replayed;
    }
  }
  if (replayed == 0) {
    (void)std::fprintf(stderr, "no input replayed\n");
    return 1;
  }
  (void)std::printf("replayed %zu inputs\n", replayed);
  return 0;
}
