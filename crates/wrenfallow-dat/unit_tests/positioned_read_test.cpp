#include "io/positioned_read.hpp"

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <numeric>
#include <string>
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
    const Event event = calls < script.size() ? script[calls] : Event{};
    ++calls;
    if (event.error != 0) {
      errno = event.error;
      return -1;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at >= content.size()) return 0;
    const std::size_t n = std::min({length, event.max_bytes, content.size() - at});
    std::memcpy(data, content.data() + at, n);
    return static_cast<ssize_t>(n);
  }
};

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});  // NOLINT(modernize-use-ranges): ranges::iota needs GCC 13
  return bytes;
}

TEST(FillAt, RetriesInterruptedAndShortReadsUntilFull) {
  ScriptedFile file{counting_bytes(64), {{EINTR}, {0, 3}, {EINTR}, {0, 5}}};
  std::vector<std::uint8_t> buffer(20);
  const auto got = fill_at(buffer, 10, [&](void* d, std::size_t n, off_t o) { return file.read_at(d, n, o); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 20U);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), file.content.begin() + 10));
}

TEST(FillAt, StopsAtEndOfFileAndReportsOtherErrors) {
  ScriptedFile short_file{counting_bytes(12), {{0, 1}}};
  std::vector<std::uint8_t> buffer(8);
  auto got = fill_at(buffer, 7, [&](void* d, std::size_t n, off_t o) { return short_file.read_at(d, n, o); });
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 5U);

  ScriptedFile failing{counting_bytes(12), {{EINTR}, {EIO}}};
  got = fill_at(buffer, 0, [&](void* d, std::size_t n, off_t o) { return failing.read_at(d, n, o); });
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), IoError::from_errno(EIO));
}

// The scripted file read through pieces: each call plays the next event, then
// fills the pieces in turn from `offset`, as preadv does. Notes how many pieces
// each call was given.
struct ScriptedScatter {
  ScriptedFile file;
  std::vector<int> piece_counts;

  ssize_t read_at(const iovec* pieces, int count, off_t offset) {
    piece_counts.push_back(count);
    std::size_t wanted = 0;
    for (int i = 0; i < count; ++i) wanted += pieces[i].iov_len;
    std::vector<std::uint8_t> run(wanted);
    const ssize_t got = file.read_at(run.data(), run.size(), offset);
    if (got <= 0) return got;
    std::size_t placed = 0;
    for (int i = 0; i < count && placed < static_cast<std::size_t>(got); ++i) {
      const std::size_t n = std::min(pieces[i].iov_len, static_cast<std::size_t>(got) - placed);
      std::memcpy(pieces[i].iov_base, run.data() + placed, n);
      placed += n;
    }
    return got;
  }
};

// Lengths of the pieces to fill, laid out one after another in one buffer.
std::vector<iovec> pieces_over(std::vector<std::uint8_t>& buffer, const std::vector<std::size_t>& lengths) {
  std::vector<iovec> pieces;
  std::size_t at = 0;
  for (const std::size_t length : lengths) {
    pieces.push_back(iovec{buffer.data() + at, length});
    at += length;
  }
  return pieces;
}

TEST(FillScatteredAt, FillsEveryPieceInTurnThroughShortAndInterruptedReads) {
  struct Case {
    std::string name;
    std::vector<std::size_t> lengths;
    std::vector<ScriptedFile::Event> script;
    std::size_t content = 4096;   // bytes in the file
    std::uint64_t offset = 10;
    std::size_t expected;         // bytes read
    std::size_t expected_calls;
  };
  const std::vector<Case> cases = {
      {"one call fills all", {4, 20, 4, 20}, {}, 4096, 10, 48, 1},
      {"empty pieces, first and between, are passed over", {0, 4, 0, 0, 20, 0}, {}, 4096, 10, 24, 1},
      {"short reads end inside a piece and on a piece's end",
       {4, 20, 4, 20}, {{0, 6}, {0, 18}, {0, 1}}, 4096, 10, 48, 4},
      {"interrupted calls are repeated", {4, 20}, {{EINTR}, {0, 3}, {EINTR}}, 4096, 10, 24, 4},
      {"the end of the file inside a piece", {4, 20, 4, 20}, {}, 40, 10, 30, 2},
      {"the end of the file before the first byte", {4, 20}, {}, 40, 40, 0, 1},
      {"more pieces than one call takes", std::vector<std::size_t>(IOV_MAX + 7, 2), {}, 4096, 1, std::size_t{2} * (IOV_MAX + 7), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedScatter scatter{ScriptedFile{counting_bytes(c.content), c.script}, {}};
    std::size_t total = 0;
    for (const std::size_t length : c.lengths) total += length;
    std::vector<std::uint8_t> buffer(total);
    std::vector<iovec> pieces = pieces_over(buffer, c.lengths);
    const auto got = fill_scattered_at(pieces, c.offset,
                                       [&](const iovec* p, int n, off_t o) { return scatter.read_at(p, n, o); });
    ASSERT_TRUE(got.has_value()) << got.error().display();
    EXPECT_EQ(*got, c.expected);
    EXPECT_EQ(scatter.file.calls, c.expected_calls);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got),
                           scatter.file.content.begin() + static_cast<std::ptrdiff_t>(c.offset)));
    for (const int count : scatter.piece_counts) EXPECT_LE(count, IOV_MAX);
  }
}

TEST(FillScatteredAt, ReportsASystemErrorEvenAfterPartOfTheRun) {
  ScriptedScatter scatter{ScriptedFile{counting_bytes(64), {{0, 5}, {EINTR}, {EIO}}}, {}};
  std::vector<std::uint8_t> buffer(24);
  std::vector<iovec> pieces = pieces_over(buffer, {4, 20});
  const auto got =
      fill_scattered_at(pieces, 0, [&](const iovec* p, int n, off_t o) { return scatter.read_at(p, n, o); });
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), IoError::from_errno(EIO));
}

TEST(PositionedFile, ReadsNeverMoveTheFilePosition) {
  const std::vector<std::uint8_t> content = counting_bytes(50);
  const test_support::TempFile temp(content);
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->length(), 50U);
  ASSERT_EQ(::lseek(file->native_handle(), 7, SEEK_SET), 7);

  std::vector<std::uint8_t> buffer(10);
  ASSERT_TRUE(file->read_exact_at_compat(buffer, 40).has_value());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin() + 40));
  EXPECT_EQ(file->read_at_most(buffer, 45), 5U);
  EXPECT_EQ(::lseek(file->native_handle(), 0, SEEK_CUR), 7);
}

TEST(PositionedFile, EndOfFileAndSystemErrors) {
  const test_support::TempFile temp(counting_bytes(50));
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  std::vector<std::uint8_t> buffer(10);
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
  EXPECT_EQ(read.error(), IoError::from_errno(EISDIR));
}

TEST(PositionedFile, MovingTransfersTheDescriptor) {
  const test_support::TempFile temp(counting_bytes(8));
  auto file = PositionedFile::open_read_only(temp.path());
  ASSERT_TRUE(file.has_value());
  const int fd = file->native_handle();
  PositionedFile moved = std::move(*file);
  EXPECT_EQ(moved.native_handle(), fd);
  EXPECT_EQ(file->native_handle(), -1);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  std::vector<std::uint8_t> buffer(8);
  EXPECT_TRUE(moved.read_exact_at_compat(buffer, 0).has_value());
}

}  // namespace
}  // namespace wrenfallow::dat
