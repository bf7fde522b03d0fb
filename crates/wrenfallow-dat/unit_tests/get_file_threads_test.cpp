/*
 * Builds a 64-entry archive with the writer, saves it to a temporary file and opens it once as a
 * DatDatabase. Eight threads then fetch every entry ten times, each thread in its own order, and
 * look up an absent id once per round. Failed or wrong fetches and the total number of fetches are
 * counted in atomics and checked after every thread has joined. The suite runs once for each block
 * size.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Content that compresses (runs) but differs per entry.
Bytes content_for(std::uint32_t index) {
  // Length is index * 997 mod 20000 (0 for index 0, 997 for 1, 937 for 21), filled with runs of 13
  // equal bytes shifted by the index.
  Bytes bytes(index * 997 % 20000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i / 13 + index) & 0xFF);
  return bytes;
}

// One open archive, many threads fetching every entry in different orders:
// each fetch returns exactly that entry's content, whatever the others do.
// Blocks of 256 have their adjacent blocks read in place, blocks of 1024
// scattered.
class GetFileThreads : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GetFileThreads, ConcurrentFetchesFromOneOpenArchive) {
  writer::ArchiveContents contents;
  contents.header.block_size = GetParam();
  contents.node_chain.order = writer::BlockOrder::Scattered;
  std::map<std::uint32_t, Bytes> expected;
  for (std::uint32_t i = 0; i < 64; ++i) {
    // Ids step by 3 from 0x06000000 up to 0x060000BD, so 0x0600FFFF below is never one of them.
    const std::uint32_t id = 0x06000000 + i * 3;
    writer::Entry entry = writer::make_entry(id, content_for(i), i % 2 == 0);
    // Every third entry's blocks are scattered as well, like the directory chain above.
    if (i % 3 == 0) entry.chain.order = writer::BlockOrder::Scattered;
    // Copied before the entry is moved into contents.
    expected[id] = entry.content;
    contents.entries.push_back(std::move(entry));
  }
  const auto image = writer::build_archive(contents);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const test_support::TempFile file(image->bytes);
  const auto db = DatDatabase::open(file.path());
  ASSERT_TRUE(db.has_value()) << db.error().display();
  ASSERT_EQ(db->files().size(), expected.size());

  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  std::atomic<int> wrong{0};
  std::atomic<int> fetched{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::uint32_t> ids;
      ids.reserve(expected.size());
      for (const auto& [id, content] : expected) ids.push_back(id);
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < ids.size(); ++k) {
          // The stride 2t+1 is odd and there are 64 ids, so k = 0..63 visits every id exactly once
          // per round; thread 1 goes 0, 3, 6, and each round moves the start by one.
          const std::uint32_t id = ids[(k * (2 * t + 1) + round) % ids.size()];
          const auto content = db->get_file(id);
          if (!content || *content != expected.at(id)) ++wrong;
          ++fetched;
        }
        const auto missing = db->get_file(0x0600FFFF);
        // Only a NotFound error passes; a success or any other error counts as wrong.
        if (missing || !missing.error().is<DatError::NotFound>()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 8 threads times 10 rounds times 64 ids is 5120; the absent-id lookups are not counted.
  EXPECT_EQ(fetched.load(), kThreads * kRounds * 64);
  EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, GetFileThreads, ::testing::Values(256U, 1024U));

}  // namespace
}  // namespace wrenfallow::dat
