// Where the portal archive is found: the environment variable first, then the
// source tree's dats/ folder. Each test builds its own small tree in a
// temporary directory, so the real default location is never looked at.

#include "wrenfallow/dat/utils/portal_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "portal_variable.hpp"
#include "test_harness/scratch_directory.hpp"

namespace wrenfallow::dat {
namespace {

namespace fs = std::filesystem;

// A scratch tree shaped like a checkout: <root>/crates/wrenfallow-dat is the
// library's source directory, <root>/dats the default archive folder.
class PortalPathTest : public ::testing::Test {
 protected:
  // Creates the source directory and an empty dats folder. The default archive exists only after
  // create_default_archive().
  void SetUp() override {
    fs::create_directories(source_dir_);
    fs::create_directories(root_ / "dats");
  }

  // Returns the path so a test can create a file and name it in one expression.
  static fs::path touch(const fs::path& path) {
    std::ofstream(path) << "not really an archive";
    return path;
  }
  void create_default_archive() { touch(root_ / "dats" / "portal.dat"); }
  // The default location exactly as it must be returned: not normalised.
  std::string default_location() const { return source_dir_.string() + "/../../dats/portal.dat"; }

  // Runs find_portal_dat against this tree's source directory and returns the path as text, so
  // tests compare the exact spelling returned.
  std::optional<std::string> find(std::optional<std::string_view> configured) const {
    const std::optional<fs::path> found = find_portal_dat(configured, source_dir_);
    if (!found) return std::nullopt;
    return found->string();
  }

  test_harness::ScratchDirectory scratch_;
  // root_ refers to the scratch directory's path, and source_dir_ is built from it. Both must stay
  // declared after scratch_ so they are initialised after it.
  const fs::path& root_ = scratch_.path();
  const fs::path source_dir_ = root_ / "crates" / "wrenfallow-dat";
};

// A configured file wins even when the default archive also exists.
TEST_F(PortalPathTest, VariableNamingAnExistingFileIsReturnedAsWritten) {
  create_default_archive();
  const std::string configured = touch(root_ / "mine.dat").string();
  EXPECT_EQ(find(configured), configured);
}

// The returned path keeps its "sub/.." steps exactly as configured.
TEST_F(PortalPathTest, VariableIsNotNormalised) {
  fs::create_directories(root_ / "sub");
  touch(root_ / "mine.dat");
  const std::string configured = (root_ / "sub" / ".." / "mine.dat").string();
  EXPECT_EQ(find(configured), configured);
}

// Relative names resolve against the working directory, so the test moves it to the root. It
// restores the directory before checking, so later tests see the original.
TEST_F(PortalPathTest, RelativeVariableStaysRelative) {
  touch(root_ / "mine.dat");
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  const std::optional<std::string> found = find("mine.dat");
  const std::optional<std::string> dotted = find("./mine.dat");
  fs::current_path(previous);
  EXPECT_EQ(found, "mine.dat");
  EXPECT_EQ(dotted, "./mine.dat");
}

// An existing directory counts as found, like a file.
TEST_F(PortalPathTest, VariableNamingADirectoryIsReturned) {
  fs::create_directories(root_ / "a-directory");
  const std::string configured = (root_ / "a-directory").string();
  EXPECT_EQ(find(configured), configured);
}

// A link to an existing file comes back as the link's own path, not its target. A dangling link
// counts as missing and falls back to the default.
TEST_F(PortalPathTest, SymbolicLinksAreFollowedButNotResolved) {
  const fs::path target = touch(root_ / "target.dat");
  fs::create_symlink(target, root_ / "link.dat");
  fs::create_symlink(root_ / "missing.dat", root_ / "dangling.dat");
  EXPECT_EQ(find((root_ / "link.dat").string()), (root_ / "link.dat").string());
  EXPECT_EQ(find((root_ / "dangling.dat").string()), std::nullopt);
  create_default_archive();
  EXPECT_EQ(find((root_ / "dangling.dat").string()), default_location());
}

// Unset, empty, missing absolute and missing relative settings behave alike. Each finds nothing
// until the default exists, then finds the default.
TEST_F(PortalPathTest, FallsBackToTheDefaultLocation) {
  struct Case {
    const char* label = "";
    std::optional<std::string_view> configured;
  };
  const std::string missing = (root_ / "missing.dat").string();
  const Case cases[] = {
      {"unset", std::nullopt},
      {"empty", ""},
      {"missing file", missing},
      {"missing relative file", "missing.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(find(c.configured), std::nullopt) << "no default archive yet";
  }
  create_default_archive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(find(c.configured), default_location());
  }
}

// The default keeps its "../.." steps; that it differs from fs::canonical shows it was not
// normalised.
TEST_F(PortalPathTest, DefaultLocationKeepsItsParentSteps) {
  create_default_archive();
  const std::optional<fs::path> found = find_portal_dat(std::nullopt, source_dir_);
  if (!found) FAIL() << "the default archive was not found";
  EXPECT_EQ(*found, source_dir_ / ".." / ".." / "dats" / "portal.dat");
  EXPECT_NE(found->string(), fs::canonical(*found).string());
}

// A directory at the default location is accepted like a file.
TEST_F(PortalPathTest, DefaultLocationMayBeADirectory) {
  fs::create_directories(root_ / "dats" / "portal.dat");
  EXPECT_EQ(find(std::nullopt), default_location());
}

// A configured name that is not valid UTF-8 is treated as if unset. Overlong forms, surrogates,
// values above U+10FFFF and truncated sequences are rejected, while a byte-order mark and U+FFFD
// itself are accepted.
TEST_F(PortalPathTest, VariableThatIsNotUtf8IsIgnored) {
  struct Case {
    const char* label;
    std::string file_name;
    bool valid;
  };
  const Case cases[] = {
      {"ascii", "plain.dat", true},
      {"two-byte", "caf\xC3\xA9.dat", true},
      {"three-byte", "\xE2\x82\xAC.dat", true},
      {"four-byte", "\xF0\x9F\x98\x80.dat", true},
      {"leading byte-order mark",
       "\xEF\xBB\xBF"
       "bom.dat",
       true},
      {"U+FFFD itself", "\xEF\xBF\xBD.dat", true},
      {"lone continuation byte", "\x80.dat", false},
      {"invalid byte", "\xFF.dat", false},
      {"overlong slash", "\xC0\xAF.dat", false},
      {"overlong three-byte", "\xE0\x80\xAF.dat", false},
      {"surrogate", "\xED\xA0\x80.dat", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80.dat", false},
      {"truncated sequence", "\xE2\x82.dat", false},
      {"truncated at the end", "x.dat\xE2\x82", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The file is created first, so a rejection comes from the encoding and not from a missing
    // file.
    const std::string configured = touch(root_ / c.file_name).string();
    EXPECT_EQ(find(configured), c.valid ? std::optional(configured) : std::nullopt);
  }
  create_default_archive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The files from the first loop still exist, so invalid names fall through to the now-present
    // default.
    const std::string configured = (root_ / c.file_name).string();
    EXPECT_EQ(find(configured), c.valid ? configured : default_location());
  }
}

// SavedPortalVariable puts the variable back as it was when the test ends.
TEST_F(PortalPathTest, GetPortalDatPathReadsTheEnvironmentVariable) {
  const std::string configured = touch(root_ / "from-env.dat").string();
  const parity_tests::SavedPortalVariable saved;
  ASSERT_TRUE(parity_tests::set_portal_variable(configured));
  const std::optional<fs::path> found = get_portal_dat_path();
  if (!found) FAIL() << "the variable's file was not found";
  EXPECT_EQ(found->string(), configured);
}

}  // namespace
}  // namespace wrenfallow::dat
