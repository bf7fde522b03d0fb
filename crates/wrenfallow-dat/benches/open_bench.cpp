// Opening archives with large directories: time per entry against reading the
// same file sequentially, and the memory the open directory holds.
#include <benchmark/benchmark.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "allocation_meter.hpp"
#include "bench_archives.hpp"
#include "directory_only_archive.hpp"
#include "file_map_builder.hpp"
#include "wrenfallow/dat/lib.hpp"

namespace wrenfallow::dat::bench {
namespace {

using Clock = std::chrono::steady_clock;

using sample::directory_only_ids;

// A directory-only archive of `entries` records, written once per program;
// with `scattered_nodes`, its nodes in a shuffled order.
const BenchArchive& directory_archive(std::uint32_t block_size, std::uint32_t entries,
                                      bool scattered_nodes = false) {
  return bench_archives().get(
      "dir-" + std::to_string(block_size) + "-" + std::to_string(entries) + (scattered_nodes ? "-scattered" : ""),
      [&] { return sample::directory_only_archive(block_size, entries, scattered_nodes); });
}

// CPU time of the calling thread (user and system), which the kernel's copying
// of file bytes counts in; steadier than wall time on a shared machine.
double thread_cpu_ns() {
  timespec now{};
  (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);  // cannot fail for this clock on Linux
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The best of several runs of some work, in wall and in CPU nanoseconds.
struct Best {
  double wall_ns = std::numeric_limits<double>::max();
  double cpu_ns = std::numeric_limits<double>::max();

  template <class Work>
  void time(Work&& work) {
    const auto wall_start = Clock::now();
    const double cpu_start = thread_cpu_ns();
    std::forward<Work>(work)();
    cpu_ns = std::min(cpu_ns, thread_cpu_ns() - cpu_start);
    wall_ns = std::min(wall_ns, std::chrono::duration<double, std::nano>(Clock::now() - wall_start).count());
  }
};

// Args: block size, entry count, nodes scattered (1) or adjacent (0). Reports
// the best run of opening against the best of 15 sequential reads of the same
// file (1 MiB reads, page cache warm).
void BM_Open(benchmark::State& state) {
  const auto block_size = static_cast<std::uint32_t>(state.range(0));
  const auto entries = static_cast<std::uint32_t>(state.range(1));
  const BenchArchive& archive = directory_archive(block_size, entries, state.range(2) != 0);
  Best open;
  for ([[maybe_unused]] auto _ : state) {
    bool loaded = false;
    open.time([&] {
      auto db = DatDatabase::open(archive.path);
      loaded = db && db->files().size() == entries;
    });
    if (!loaded) {
      state.SkipWithError("open failed");
      break;
    }
  }
  Best sequential;
  for (int i = 0; i < 15; ++i) sequential.time([&] { benchmark::DoNotOptimize(read_sequentially(archive.path)); });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
  state.counters["file_MiB"] = static_cast<double>(archive.length) / (1 << 20);
  state.counters["cpu_ns_per_entry"] = open.cpu_ns / entries;
  state.counters["wall_ns_per_entry"] = open.wall_ns / entries;
  state.counters["seq_cpu_ms"] = sequential.cpu_ns / 1e6;
  state.counters["seq_wall_ms"] = sequential.wall_ns / 1e6;
  state.counters["ratio_cpu"] = open.cpu_ns / sequential.cpu_ns;
  state.counters["ratio_wall"] = open.wall_ns / sequential.wall_ns;
}
BENCHMARK(BM_Open)
    ->Args({256, 1'000'000, 0})
    ->Args({1024, 1'000'000, 0})
    ->Args({1024, 1'000'000, 1})
    ->Args({1024, 100'000, 0})
    ->Unit(benchmark::kMillisecond);

// The sequential read alone, for reference (bytes per second).
void BM_SequentialRead(benchmark::State& state) {
  const BenchArchive& archive =
      directory_archive(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(read_sequentially(archive.path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.length));
}
BENCHMARK(BM_SequentialRead)->Args({256, 1'000'000})->Args({1024, 1'000'000})->Unit(benchmark::kMillisecond);

// Resident set size and its high-water mark, in bytes (Linux /proc).
struct Resident {
  std::size_t now = 0;
  std::size_t peak = 0;
};

Resident resident() {
  Resident r;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) r.now = std::stoull(line.substr(6)) * 1024;
    if (line.starts_with("VmHWM:")) r.peak = std::stoull(line.substr(6)) * 1024;
  }
  return r;
}

// Starts a new high-water mark at the current resident size.
void reset_resident_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Memory the open archive keeps, and the most held at once while opening, per
// entry: heap bytes (usable sizes plus the allocator's chunk header) and
// resident bytes. The directory's entries and the index that sorts them live
// in pages mapped for them, which only the resident figures count; the heap
// figures are what else opening allocates (the node offsets, the walk's
// stack and read-ahead window, the inner nodes' entries, the sort's bucket
// counts when a sort is needed). Run it in a process of its
// own (--benchmark_filter) for resident figures not blurred by memory earlier
// benchmarks freed.
void BM_OpenMemory(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  const BenchArchive& archive = directory_archive(1024, entries);
  std::size_t kept = 0;
  std::size_t peak = 0;
  std::size_t resident_kept = 0;
  std::size_t resident_peak = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::size_t before = heap_live();
    heap_reset_peak();
    reset_resident_peak();
    const Resident resident_before = resident();
    auto db = DatDatabase::open(archive.path);
    if (!db) {
      state.SkipWithError("open failed");
      break;
    }
    const Resident resident_after = resident();
    kept = heap_live() - before;
    peak = heap_peak() - before;
    resident_kept = resident_after.now - resident_before.now;
    resident_peak = resident_after.peak - resident_before.now;
  }
  state.counters["heap_kept_B_per_entry"] = static_cast<double>(kept) / entries;
  state.counters["heap_peak_B_per_entry"] = static_cast<double>(peak) / entries;
  state.counters["heap_peak_over_kept"] = static_cast<double>(peak) / static_cast<double>(kept);
  state.counters["rss_kept_B_per_entry"] = static_cast<double>(resident_kept) / entries;
  state.counters["rss_peak_B_per_entry"] = static_cast<double>(resident_peak) / entries;
  state.counters["rss_peak_over_kept"] = static_cast<double>(resident_peak) / static_cast<double>(resident_kept);
}
BENCHMARK(BM_OpenMemory)->Arg(100'000)->Arg(400'000)->Arg(700'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Hash maps in the directory's place, for comparison: entries inserted one by
// one as a walk finds them (no size is known in advance).
template <class Map>
void BM_MapBuild(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint32_t> ids = directory_only_ids(entries);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
  std::size_t kept = 0;
  std::size_t peak = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::size_t before = heap_live();
    heap_reset_peak();
    Map map;
    for (const std::uint32_t id : ids) map.insert_or_assign(id, DatFileEntry{0, id, 0x1000, 64, 0, 0});
    kept = heap_live() - before;
    peak = heap_peak() - before;
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
  state.counters["kept_B_per_entry"] = static_cast<double>(kept) / entries;
  state.counters["peak_B_per_entry"] = static_cast<double>(peak) / entries;
}
// The same entries, in the same order, collected and sorted into the index
// the directory is now.
void BM_IndexBuild(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint32_t> ids = directory_only_ids(entries);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(42));
  for ([[maybe_unused]] auto _ : state) {
    FileMapBuilder builder;
    for (const std::uint32_t id : ids) builder.add(DatFileEntry{0, id, 0x1000, 64, 0, 0});
    const FileMap map = builder.build();
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
}
BENCHMARK(BM_IndexBuild)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MapBuild, std::unordered_map<std::uint32_t, DatFileEntry>)
    ->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MapBuild, boost::unordered_flat_map<std::uint32_t, DatFileEntry>)
    ->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wrenfallow::dat::bench

BENCHMARK_MAIN();
