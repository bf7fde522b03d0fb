/*
 * Tests positioned reading in two layers. fill_at is driven by ScriptedFile, whose read_at plays
 * scripted EINTR failures, other errors and short reads, to check that it retries, stops at end of
 * file and reports real errors. PositionedFile is then checked on real temporary files: reads
 * leave the descriptor's offset alone, exact reads past the end fail while bounded reads return
 * what exists, open and read errors map to errno values, and moving hands over the descriptor.
 */
#include "io/positioned_read.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {
namespace {

// A stand-in for the system's positioned reads over `content`: each call
// first plays the next scripted event (an errno failure, or a cap on how many
// bytes this call may return), then reads from `content` at the offset given.
struct ScriptedFile {
  struct Event {
    int error = 0;                   // nonzero: fail the call with this errno
    std::size_t max_bytes = SIZE_MAX;  // otherwise: return at most this much
  };
  std::vector<std::uint8_t> content;
  std::vector<Event> script;
  std::size_t calls = 0;

  ssize_t read_at(void* data, std::size_t length, off_t offset) {
    // Once the script runs out, calls behave as plain uncapped reads.
    const Event event = calls < script.size() ? script[calls] : Event{};
    ++calls;
    if (event.error != 0) {
      errno = event.error;
      return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    // Returning 0 at or past the end is how end of file is signalled.
    if (at >= content.size()) return 0;
    // For example, 20 bytes asked at offset 10 under a cap of 3 returns 3.
    const std::size_t n = std::min({length, event.max_bytes, content.size() - at});
    std::memcpy(data, content.data() + at, n);
    return static_cast<ssize_t>(n);
  }
};

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Values start at 1 so a byte of the zero-filled buffers that was never written cannot match the
  // content.
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});  // NOLINT(modernize-use-ranges): ranges::iota needs GCC 13
  return bytes;
}

TEST(FillAt, RetriesInterruptedAndShortReadsUntilFull) {
  // Two EINTR failures and short reads of 3 and 5 come before an uncapped read supplies the
  // remaining 12, so all 20 bytes arrive only if fill_at retries each case.
  ScriptedFile file{counting_bytes(64), {{EINTR}, {0, 3}, {EINTR}, {0, 5}}};
  std::vector<std::uint8_t> buffer(20);
  const auto got = fill_at(buffer, 10, [&](void* d, std::size_t n, off_t o) { return file.read_at(d, n, o); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 20U);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), file.content.begin() + 10));
}

TEST(FillAt, StopsAtEndOfFileAndReportsOtherErrors) {
  // From offset 7 a 12-byte file has 5 bytes: one under the cap, then four, then 0, so fill_at
  // returns 5 instead of an error.
  ScriptedFile short_file{counting_bytes(12), {{0, 1}}};
  std::vector<std::uint8_t> buffer(8);
  auto got = fill_at(buffer, 7, [&](void* d, std::size_t n, off_t o) { return short_file.read_at(d, n, o); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 5U);

  // The EINTR is retried, but EIO ends the fill as an error.
  ScriptedFile failing{counting_bytes(12), {{EINTR}, {EIO}}};
  got = fill_at(buffer, 0, [&](void* d, std::size_t n, off_t o) { return failing.read_at(d, n, o); });
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), IoError::from_errno(EIO));
}

TEST(PositionedFile, ReadsNeverMoveTheFilePosition) {
  const std::vector<std::uint8_t> content = counting_bytes(50);
  const test_support::TempFile temp(content);
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->length(), 50U);
  // The descriptor's own offset is set to 7 first, so the check below shows the positioned reads
  // left it there.
  ASSERT_EQ(::lseek(file->native_handle(), 7, SEEK_SET), 7);

  std::vector<std::uint8_t> buffer(10);
  ASSERT_TRUE(file->read_exact_at_compat(buffer, 40).has_value());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin() + 40));
  // Only 5 of the 10 requested bytes exist from offset 45 of 50.
  EXPECT_EQ(file->read_at_most(buffer, 45), 5U);
  EXPECT_EQ(::lseek(file->native_handle(), 0, SEEK_CUR), 7);
}

TEST(PositionedFile, EndOfFileAndSystemErrors) {
  const test_support::TempFile temp(counting_bytes(50));
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  std::vector<std::uint8_t> buffer(10);
  // 41 + 10 passes the 50-byte end by one, so the exact read fails while the bounded read below
  // returns the 5 bytes available.
  const auto past_end = file->read_exact_at_compat(buffer, 41);
  ASSERT_FALSE(past_end.has_value());
  EXPECT_EQ(past_end.error().display(), "failed to fill whole buffer");
  EXPECT_EQ(file->read_at_most(buffer, 45), 5U);

  const auto missing = PositionedFile::open_read_only(temp.path().string() + ".missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), IoError::from_errno(ENOENT));

  // A directory opens read-only, as on every POSIX system, but cannot be read.
  auto directory = PositionedFile::open_read_only(temp.path().parent_path());
  ASSERT_TRUE(directory.has_value());
  const auto read = directory->read_exact_at_compat(buffer, 0);
  ASSERT_FALSE(read.has_value());
  // The open succeeds, so the failure comes from the read itself, reported as EISDIR.
  EXPECT_EQ(read.error(), IoError::from_errno(EISDIR));
}

TEST(PositionedFile, MovingTransfersTheDescriptor) {
  const test_support::TempFile temp(counting_bytes(8));
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  const int fd = file->native_handle();
  // Moving leaves the source holding descriptor -1 and the target holding the original, still
  // readable.
  PositionedFile moved = std::move(*file);
  EXPECT_EQ(moved.native_handle(), fd);
  EXPECT_EQ(file->native_handle(), -1);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  std::vector<std::uint8_t> buffer(8);
  EXPECT_TRUE(moved.read_exact_at_compat(buffer, 0).has_value());
}

}  // namespace
}  // namespace wrenfallow::dat
