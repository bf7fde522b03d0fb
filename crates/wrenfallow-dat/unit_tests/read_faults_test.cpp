// Reads that fail, come back short or are interrupted, at every point of
// opening an archive and fetching its entries, and an archive that shrinks
// after it was opened: each ends as such a failure really would.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/io_error.hpp"
#include "io/pread_seam.hpp"
#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Fault {
  None,
  Eio,    // this read and every later one fail with EIO (a disk going bad)
  Short,  // this read gives half of what it asked for
  Eintr,  // this read is interrupted before it reads anything
};

struct FaultPlan {
  Fault fault = Fault::None;
  std::size_t at_call = 0;  // 1-based
  std::size_t calls = 0;
};

// The seam takes a plain function, so the plan it follows is global.
FaultPlan plan;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): state of the injected pread

// Counts a read and says whether it fails, and how: -1 with errno set, or 0
// to go on.
int planned_failure() {
  const std::size_t call = ++plan.calls;
  if (plan.fault == Fault::Eio && call >= plan.at_call) {
    errno = EIO;
    return -1;
  }
  if (call == plan.at_call && plan.fault == Fault::Eintr) {
    errno = EINTR;
    return -1;
  }
  return 0;
}

bool planned_short() { return plan.calls == plan.at_call && plan.fault == Fault::Short; }

ssize_t faulty_pread(int fd, void* data, std::size_t length, off_t offset) {
  if (planned_failure() != 0) return -1;
  if (planned_short() && length > 1) return ::pread(fd, data, length / 2, offset);
  return ::pread(fd, data, length, offset);
}

class InjectedReads {
 public:
  explicit InjectedReads(FaultPlan p) {
    plan = p;
    pread_seam::set(&faulty_pread);
  }
  InjectedReads(const InjectedReads&) = delete;
  InjectedReads& operator=(const InjectedReads&) = delete;
  ~InjectedReads() { pread_seam::set(nullptr); }
};

Bytes content_for(std::uint32_t index) {
  Bytes bytes(200 + index * 37 % 3000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i / 7 + std::size_t{index} * 5) & 0xFF);
  return bytes;
}

// Seventy entries (a directory of three nodes, their chains scattered), half
// of them compressed, in blocks of the given size; a third of the entry chains
// scattered, the others in adjacent blocks.
writer::ArchiveContents archive_contents(std::uint32_t block_size) {
  writer::ArchiveContents contents;
  contents.header.block_size = block_size;
  contents.node_chain.order = writer::BlockOrder::Scattered;
  for (std::uint32_t i = 0; i < 70; ++i) {
    writer::Entry entry = writer::make_entry(0x0E000000 + i, content_for(i), i % 2 == 1);
    if (i % 3 == 0) entry.chain.order = writer::BlockOrder::Scattered;
    contents.entries.push_back(std::move(entry));
  }
  return contents;
}

// What each step gave: the open, then get_file of every entry in id order.
struct StepsRun {
  std::vector<std::string> outcomes;
  std::vector<std::size_t> calls_before;  // reads made before each step
  std::size_t calls = 0;
};

StepsRun run_steps(const std::filesystem::path& path, const std::vector<std::uint32_t>& ids, FaultPlan fault) {
  const InjectedReads injected(fault);
  StepsRun run;
  run.calls_before.push_back(plan.calls);
  auto db = DatDatabase::open(path);
  run.outcomes.push_back(db ? "opened" : "error " + db.error().display());
  if (db) {
    for (const std::uint32_t id : ids) {
      run.calls_before.push_back(plan.calls);
      const auto bytes = db->get_file(id);
      run.outcomes.push_back(bytes ? "ok " + std::string(bytes->begin(), bytes->end())
                                   : "error " + bytes.error().display());
    }
  }
  run.calls = plan.calls;
  return run;
}

// Blocks of 256 and of 1024: chains of one block to a dozen, adjacent blocks
// read many at a time.
class ReadFaults : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ReadFaults, EveryReadOfOpenAndGetFile) {
  const auto image = writer::build_archive(archive_contents(GetParam()));
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const test_support::TempFile file(image->bytes);
  std::vector<std::uint32_t> ids(70);
  for (std::uint32_t i = 0; i < ids.size(); ++i) ids[i] = 0x0E000000 + i;

  const StepsRun clean = run_steps(file.path(), ids, FaultPlan{});
  ASSERT_EQ(clean.outcomes.size(), ids.size() + 1);
  for (std::size_t step = 0; step < clean.outcomes.size(); ++step) {
    ASSERT_NE(clean.outcomes[step].rfind("error", 0), 0U) << clean.outcomes[step];
    ASSERT_GT(step + 1 < clean.calls_before.size() ? clean.calls_before[step + 1] : clean.calls,
              clean.calls_before[step])
        << "every step reads";
  }

  const std::string eio_text = IoError::from_errno(EIO).display();
  for (std::size_t n = 1; n <= clean.calls; ++n) {
    SCOPED_TRACE(::testing::Message() << "read " << n << " of " << clean.calls);
    // Interrupted and short reads are read on: nothing changes.
    EXPECT_EQ(run_steps(file.path(), ids, FaultPlan{Fault::Eintr, n}).outcomes, clean.outcomes);
    EXPECT_EQ(run_steps(file.path(), ids, FaultPlan{Fault::Short, n}).outcomes, clean.outcomes);

    // From the failing read on, every step fails with the system's error;
    // the steps before it are untouched.
    const StepsRun failed = run_steps(file.path(), ids, FaultPlan{Fault::Eio, n});
    std::size_t first_failing = 0;
    while (first_failing + 1 < clean.calls_before.size() && clean.calls_before[first_failing + 1] < n) {
      ++first_failing;
    }
    const std::size_t expected_steps = first_failing == 0 ? 1 : clean.outcomes.size();
    ASSERT_EQ(failed.outcomes.size(), expected_steps);
    for (std::size_t step = 0; step < failed.outcomes.size(); ++step) {
      if (step < first_failing) {
        EXPECT_EQ(failed.outcomes[step], clean.outcomes[step]) << "step " << step;
      } else {
        EXPECT_EQ(failed.outcomes[step].rfind("error ", 0), 0U) << "step " << step;
        EXPECT_NE(failed.outcomes[step].find(eio_text), std::string::npos) << failed.outcomes[step];
      }
    }
  }
}

// The file is cut short after it was opened: entries still wholly inside it
// read as before, the others fail with the end-of-input error; no signal.
TEST_P(ReadFaults, AnArchiveTruncatedAfterItWasOpened) {
  const auto contents = archive_contents(GetParam());
  const auto image = writer::build_archive(contents);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const test_support::TempFile file(image->bytes);
  const auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  std::filesystem::resize_file(file.path(), image->bytes.size() / 2);

  std::size_t failed = 0;
  for (const writer::Entry& entry : contents.entries) {
    const auto bytes = db->get_file(entry.id);
    if (bytes) {
      EXPECT_EQ(*bytes, entry.content) << entry.id;
    } else {
      ++failed;
      EXPECT_EQ(bytes.error().display(), "IO error: failed to fill whole buffer") << entry.id;
    }
  }
  EXPECT_GT(failed, 0U);
  EXPECT_LT(failed, contents.entries.size());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ReadFaults, ::testing::Values(256U, 1024U));

}  // namespace
}  // namespace wrenfallow::dat
