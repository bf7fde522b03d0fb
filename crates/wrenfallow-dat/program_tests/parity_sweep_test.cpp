// The sweep case's first step: without an archive it prints its notice and
// passes; with something at the archive path it never passes unchecked.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "case_runner/assert.hpp"
#include "dual_did_mapper_parity.hpp"
#include "portal_variable.hpp"
#include "test_harness/scratch_directory.hpp"
#include "wrenfallow/dat/utils/portal_path.hpp"

namespace {

namespace fs = std::filesystem;
using parity_tests::set_portal_variable;

class ParitySweepTest : public ::testing::Test {
 protected:
  void TearDown() override { (void)set_portal_variable(std::nullopt); }
  // The checks without an archive only mean something when the checkout has
  // no archive at its default location either.
  static bool default_archive_present() {
    (void)set_portal_variable(std::nullopt);
    return wrenfallow::dat::get_portal_dat_path().has_value();
  }

  test_harness::ScratchDirectory scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST_F(ParitySweepTest, WithoutAnArchivePrintsTheNoticeAndPasses) {
  if (default_archive_present()) GTEST_SKIP() << "a portal archive sits at the default location";
  const std::string missing = (dir_ / "missing.dat").string();
  const std::optional<std::string> settings[] = {std::nullopt, "", missing};
  for (const std::optional<std::string>& setting : settings) {
    SCOPED_TRACE(setting.value_or("<unset>"));
    ASSERT_TRUE(set_portal_variable(setting));
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(all_retail_dual_did_mappers_parse());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Skipping DualDidMapper parity: portal.dat not found\n");
  }
}

TEST_F(ParitySweepTest, AFileThatIsNoArchiveFailsTheCase) {
  const fs::path bogus = dir_ / "portal.dat";
  std::ofstream(bogus) << "this is not an archive";
  ASSERT_TRUE(set_portal_variable(bogus.string()));
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(all_retail_dual_did_mappers_parse(), case_runner::CaseFailure);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Messages name identifiers as "0x" and eight upper-case digits, zero-padded.
// Low identifiers such as 0x1A are never typed DualDidMapper, so only this
// function shows their form.
TEST(FormatIdentifier, EightUpperCaseDigitsAfter0x) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x1A, "0x0000001A"},
      {0x27000A1B, "0x27000A1B"},
      {0, "0x00000000"},
      {0xFFFFFFFF, "0xFFFFFFFF"},
      {0x0ABCDEF0, "0x0ABCDEF0"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(format_identifier(id), text);
}

}  // namespace
