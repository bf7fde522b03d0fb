// Fetching a large uncompressed entry, against one positioned read of the
// same number of bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "bench_archives.hpp"
#include "wrenfallow/dat/lib.hpp"

namespace wrenfallow::dat::bench {
namespace {

constexpr std::uint32_t kEntryId = 0x0A000001;
constexpr std::uint32_t kEntrySize = 1 << 20;

// An archive holding one 1 MiB uncompressed entry, its blocks in file order
// (args: block size, 0) or scattered backwards (args: block size, 1).
const BenchArchive& entry_archive(std::uint32_t block_size, bool scattered) {
  return bench_archives().get("entry-" + std::to_string(block_size) + (scattered ? "-scattered" : ""), [&] {
    writer::ArchiveContents contents;
    contents.header.block_size = block_size;
    std::vector<std::uint8_t> content(kEntrySize);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 31 + i / 977);
    writer::Entry entry = writer::make_entry(kEntryId, std::move(content));
    if (scattered) entry.chain.order = writer::BlockOrder::Scattered;
    contents.entries.push_back(std::move(entry));
    return writer::build_archive(contents);
  });
}

void BM_GetFile(benchmark::State& state) {
  const BenchArchive& archive = entry_archive(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0);
  auto db = DatDatabase::open(archive.path);
  if (!db) {
    state.SkipWithError("open failed");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    auto content = db->get_file(kEntryId);
    if (!content || content->size() != kEntrySize) {
      state.SkipWithError("get_file failed");
      break;
    }
    benchmark::DoNotOptimize(content->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}
BENCHMARK(BM_GetFile)->Args({1024, 0})->Args({256, 0})->Args({1024, 1})->Args({256, 1})->Unit(benchmark::kMicrosecond);

// The baseline: one pread of the entry's size from where its payload starts,
// into a new zeroed buffer as get_file returns (args: 1), or into one buffer
// reused across iterations (args: 0).
void BM_OnePread(benchmark::State& state) {
  const BenchArchive& archive = entry_archive(1024, false);
  const auto db = DatDatabase::open(archive.path);
  if (!db) {
    state.SkipWithError("open failed");
    return;
  }
  const std::uint32_t offset = db->files().at(kEntryId).offset;
  const int fd = ::open(archive.path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<std::uint8_t> reused(kEntrySize);
  for ([[maybe_unused]] auto _ : state) {
    std::vector<std::uint8_t> fresh;
    std::vector<std::uint8_t>& buffer = state.range(0) != 0 ? (fresh = std::vector<std::uint8_t>(kEntrySize)) : reused;
    if (::pread(fd, buffer.data(), kEntrySize, offset + 4) != static_cast<ssize_t>(kEntrySize)) {
      state.SkipWithError("pread failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kEntrySize);
}
BENCHMARK(BM_OnePread)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wrenfallow::dat::bench

BENCHMARK_MAIN();
