// extract as a user runs it: what lands where, existing files, unreadable
// entries, and a run killed part-way and run again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "tool_run.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace tool_tests {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `root`, by its path relative to `root`.
std::map<std::string, std::vector<std::uint8_t>> tree(const fs::path& root) {
  // std::map orders keys by path, so two trees compare equal whatever order the directory iterator
  // visits files in.
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files[fs::relative(item.path(), root).string()] = file_bytes(item.path());
  }
  return files;
}

class Extract : public ToolProgramTest {
 protected:
  // Each test writes to a folder named after the test, so tests sharing folder() do not see each
  // other's output; TearDown deletes it.
  static fs::path out_dir() {
    return folder() / ("out-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override { fs::remove_all(out_dir()); }
};

TEST_F(Extract, WritesEachEntryUnderItsTypeName) {
  const test_harness::ProcessRun run = run_tool({"extract", "{dir}/clean.dat", out_dir().string()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Decoded sizes add up: 5 + 3000 + 2000 + 0 = 5005, and the two encoded records, which differ
  // only in id, take the other 104 bytes, 52 each.
  EXPECT_EQ(run.out, "wrote 6 entries, 5109 bytes\n");
  // Each entry lands at <type name>/<eight upper-case hex digits>.bin with its decoded content, so
  // compressed 0x06000002 appears as its 2000 plain bytes.
  const std::map<std::string, std::vector<std::uint8_t>> expected{
      {"Model/01000001.bin", text_bytes("hello")},
      {"Texture/06000001.bin", varied(3000)},
      {"Texture/06000002.bin", repeating(2000)},
      {"Table/0E000001.bin", {}},
      {"DualDataIDMapper/27000001.bin", encoded(small_record(0x27000001))},
      {"DualDataIDMapper/27000002.bin", encoded(small_record(0x27000002))},
  };
  EXPECT_EQ(tree(out_dir()), expected);
}

TEST_F(Extract, RawWritesTheStoredBytesOfTheSelection) {
  // "texture" in lower case still selects the Texture type. The range then keeps only 0x06000002
  // of the two textures, and --raw writes it as stored rather than decoded.
  const test_harness::ProcessRun run = run_tool(
      {"extract", "{dir}/clean.dat", out_dir().string(), "--raw", "--type", "texture", "--id", "0x06000002-0x06ffffff"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote 1 entry, 260 bytes\n");
  // The expected file is what compress_entry makes of the same 2000 bytes; the summary shows it is
  // 260 bytes.
  const auto stored = writer::compress_entry(repeating(2000));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(tree(out_dir()), (std::map<std::string, std::vector<std::uint8_t>>{{"Texture/06000002.bin", *stored}}));
}

TEST_F(Extract, LeavesExistingFilesAloneUnlessAskedToOverwrite) {
  fs::create_directories(out_dir() / "Model");
  { std::ofstream(out_dir() / "Model/01000001.bin") << "old"; }
  const std::vector<std::string> args{"extract", "{dir}/clean.dat", out_dir().string(), "--type", "model"};

  // Without --overwrite the old file is kept, reported on stderr and not counted, yet the exit
  // status stays 0.
  const test_harness::ProcessRun kept = run_tool(args);
  EXPECT_EQ(kept.exit_status, 0);
  EXPECT_EQ(kept.out, "wrote 0 entries, 0 bytes\n");
  EXPECT_EQ(kept.err, "wrenfallow-dat: " + (out_dir() / "Model/01000001.bin").string() +
                          " exists, left alone (--overwrite replaces it)\n");
  EXPECT_EQ(file_bytes(out_dir() / "Model/01000001.bin"), text_bytes("old"));

  std::vector<std::string> overwrite = args;
  overwrite.emplace_back("--overwrite");
  const test_harness::ProcessRun replaced = run_tool(overwrite);
  EXPECT_EQ(replaced.exit_status, 0);
  EXPECT_EQ(replaced.err, "");
  EXPECT_EQ(replaced.out, "wrote 1 entry, 5 bytes\n");
  // The overwritten file holds the entry's 5 bytes, and no other file appears.
  EXPECT_EQ(tree(out_dir()), (std::map<std::string, std::vector<std::uint8_t>>{{"Model/01000001.bin", text_bytes("hello")}}));
}

TEST_F(Extract, ReportsUnreadableEntriesAtTheEndAndWritesTheRest) {
  // Texture selects 0x06000001 to 0x06000006 of faults.dat. Only the read failure of 0x06000003
  // stops a write. The 216 bytes are 100 + 100 (the shared chain) + 3 + 3 (both faulty streams
  // give "abc") + 10 (the root node's bytes for 0x06000006).
  const test_harness::ProcessRun run = run_tool({"extract", "{dir}/faults.dat", out_dir().string(), "--type", "Texture"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "wrenfallow-dat: entry 0x06000003: IO error: failed to fill whole buffer\n");
  EXPECT_EQ(run.out, "wrote 5 entries, 216 bytes\n");
  const auto files = tree(out_dir());
  EXPECT_EQ(files.size(), 5U);
  EXPECT_FALSE(files.contains("Texture/06000003.bin"));
  EXPECT_EQ(files.at("Texture/06000004.bin"), text_bytes("abc"));  // what the short stream decodes to
}

TEST_F(Extract, MissingArchiveIsAnOpenError) {
  // Exit 2 comes with no output folder at all: the archive fails to open before anything is
  // created.
  const test_harness::ProcessRun run = run_tool({"extract", "{dir}/missing.dat", out_dir().string()});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(out_dir()));
}

// The content of entry `index` of the big archive: distinct per entry, so a
// file holding another entry's bytes, or part of its own, shows.
std::vector<std::uint8_t> big_entry(std::uint32_t index) {
  // Bytes i and i+1 of every group of four take the low 16 bits of index. For example, index 258
  // puts 0x02, 0x01 at offsets 0, 1, 4, 5 and so on. 1500 is a multiple of 4, so i + 1 stays in
  // range.
  std::vector<std::uint8_t> bytes = varied(1500);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = static_cast<std::uint8_t>(index);
    bytes[i + 1] = static_cast<std::uint8_t>(index >> 8);
  }
  return bytes;
}

std::size_t files_in(const fs::path& path) {
  std::error_code error;
  std::size_t count = 0;
  // The error_code overloads make a missing folder count as 0 instead of throwing. Polling starts
  // before the tool creates Texture, and every directory entry is counted, whatever its name.
  for (auto it = fs::directory_iterator(path, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

// A run killed with SIGKILL part-way leaves only complete files under final
// names (and no temporaries); a second run writes the rest and leaves the
// first run's files alone.
TEST_F(Extract, KilledRunLeavesNoPartialFileAndARerunCompletes) {
  // 8000 entries of 1500 bytes each (12,000,000 bytes) are meant to keep the run going long enough
  // to be killed after 300 files.
  constexpr std::uint32_t kEntries = 8000;
  writer::ArchiveContents contents;
  for (std::uint32_t i = 0; i < kEntries; ++i) contents.entries.push_back(writer::make_entry(0x06000000 + i, big_entry(i)));
  const fs::path archive = folder() / "big.dat";
  write_bytes(archive, build(contents).bytes);
  const fs::path textures = out_dir() / "Texture";

  // The tool is run directly in a forked child rather than through run_tool, so the parent can
  // kill it mid-run. Its output goes to /dev/null, and _exit(127) runs only if execl returns.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execl(TOOL_PROGRAM_PATH, "wrenfallow-dat", "extract", archive.c_str(), out_dir().c_str(), "--quiet",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The loop checks every millisecond until 300 entries exist or 60 s pass, then sends SIGKILL in
  // either case.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (files_in(textures) < 300 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // If the child exited on its own, nothing about an interrupted run was tested.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed; the archive is too small";

  const auto first = tree(out_dir());
  EXPECT_GE(first.size(), 300U);
  EXPECT_LT(first.size(), kEntries);
  for (const auto& [name, bytes] : first) {
    const std::string file = fs::path(name).filename().string();
    // A final name is eight hex digits plus ".bin", 12 characters, so a file under any other name
    // fails here.
    ASSERT_EQ(file.size(), 12U) << "not a final name: " << name;
    // The hex name minus the base gives the entry index; for example, 06000123.bin gives 0x123 =
    // 291.
    const std::uint32_t index = std::stoul(file.substr(0, 8), nullptr, 16) - 0x06000000;
    ASSERT_LT(index, kEntries) << name;
    EXPECT_EQ(bytes, big_entry(index)) << "partial or wrong content in " << name;
  }

  const test_harness::ProcessRun rerun = run_tool({"extract", archive.string(), out_dir().string()});
  EXPECT_EQ(rerun.exit_status, 0);
  // The rerun writes only the entries still missing, 1500 bytes each. With 500 files left from the
  // first run, that is 7500 entries and 11,250,000 bytes.
  EXPECT_EQ(rerun.out, "wrote " + std::to_string(kEntries - first.size()) + " entries, " +
                           std::to_string((kEntries - first.size()) * 1500) + " bytes\n");
  // Each kept file gets one "left alone" line on stderr, so the line count must equal the first
  // run's file count.
  const auto left_alone = std::count(rerun.err.begin(), rerun.err.end(), '\n');
  EXPECT_EQ(static_cast<std::size_t>(left_alone), first.size());
  const auto second = tree(out_dir());
  ASSERT_EQ(second.size(), kEntries);
  // Every 997th entry is sampled (0, 997, ... 7976), nine in all, checking that the second run's
  // files hold the right content.
  for (std::uint32_t i = 0; i < kEntries; i += 997) {
    EXPECT_EQ(second.at(fmt::format("Texture/{:08X}.bin", 0x06000000 + i)), big_entry(i));
  }
  // Only the archive is removed here; TearDown removes out_dir.
  fs::remove(archive);
}

}  // namespace
}  // namespace tool_tests
