#pragma once

// Runs the built wrenfallow-dat program on the fixture archives, written once
// per test program into a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_harness/child_process.hpp"
#include "test_harness/scratch_directory.hpp"
#include "tool_archives.hpp"

namespace tool_tests {

// Replaces every "{dir}" in `text` with `folder`.
inline std::string with_folder(std::string text, const std::filesystem::path& folder) {
  const std::string marker = "{dir}";
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.replace(at, marker.size(), folder.string());
    at += folder.string().size();
  }
  return text;
}

// A test suite whose tests share the fixture archives.
class ToolProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<test_harness::ScratchDirectory>();
    write_fixture_archives(scratch_->path());
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  static const std::filesystem::path& folder() { return scratch_->path(); }

  // Runs the program with `args`, each "{dir}" standing for the fixtures' folder.
  static test_harness::ProcessRun run_tool(const std::vector<std::string>& args) {
    std::vector<std::string> resolved;
    resolved.reserve(args.size());
    for (const std::string& arg : args) resolved.push_back(with_folder(arg, folder()));
    return test_harness::run_program(TOOL_PROGRAM_PATH, resolved, {});
  }

 private:
  static inline std::unique_ptr<test_harness::ScratchDirectory> scratch_;
};

}  // namespace tool_tests
