// The text of the progress line.
#include <gtest/gtest.h>

#include <cstdint>

#include "progress_line.hpp"

namespace archive_tool {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;

TEST(ProgressText, BeforeAnythingIsDoneRateAndTimeAreUnknown) {
  EXPECT_EQ(progress_text("check", 0, 3000, 0, 4 * kMiB, 0.0),
            "check: 0/3000 entries, 0.0/4.0 MiB, -- MiB/s, -- left");
}

TEST(ProgressText, RateAndTimeLeftFollowTheBytesDone) {
  // 10 MiB in 2 s: 5 MiB/s, and 90 MiB more take 18 s.
  EXPECT_EQ(progress_text("extract", 120, 1000, 10 * kMiB, 100 * kMiB, 2.0),
            "extract: 120/1000 entries, 10.0/100.0 MiB, 5.0 MiB/s, 0:18 left");
  // 1 MiB in 1 s with 7,200 MiB to go: two hours.
  EXPECT_EQ(progress_text("check", 1, 2, kMiB, 7201 * kMiB, 1.0),
            "check: 1/2 entries, 1.0/7201.0 MiB, 1.0 MiB/s, 2:00:00 left");
}

}  // namespace
}  // namespace archive_tool
