// Decoding speed of compressed entries, against memcpy of the same number of
// output bytes as the ceiling, and against LZ4's decoder on the same content.
//
//   cmake --preset bench && cmake --build --preset bench --target decompress_bench
//   build/bench/crates/wrenfallow-dat/benches/decompress_bench
//
// BM_VersusLz4_MapperRecord decodes a DualDidMapper record of about 930 KB
// made by the sample archive's generator with the writer's encoders, stored
// once by the writer's compressor and once by LZ4's default compressor, and
// times the two decoders in alternating rounds of the same run (best round of
// each, CPU time of the benchmark thread). Counters: lrs_GBps, lz4_GBps (output
// bytes per second, in 1e9) and lrs_vs_lz4, their ratio.
//
// BM_Decompress_<content> reports output bytes per second and, as counters,
// that rate divided by the rate of memcpy of the same size into a warm buffer
// (`vs_memcpy`) and of copying the same bytes into a new vector
// (`vs_new_vector`), both measured in the same process just before, all in
// CPU time of the benchmark thread. Each run first checks that decoding gives
// back the original bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <lz4.h>

#include "portal_like_archive.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u32(Bytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void put_name(Bytes& out, const std::string& name) {
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// An id-and-name map record of about `target` bytes: ascending enumeration
// values mapped to data ids, then to names built from a small vocabulary, as
// such records hold.
Bytes mapper_like_record(std::size_t target) {
  std::mt19937 rng(42);
  const std::vector<std::string> words{"Portal", "Town",   "Network", "Hall",  "Tower", "Crypt",  "Outpost",
                                       "North",  "South",  "Shrine",  "Gate",  "Deep",  "Market", "Keep"};
  Bytes out;
  put_u32(out, 0x27000001);
  out.push_back(1);
  out.insert(out.end(), {0xC0, 0x00, 0x00, 0x00});  // a four-byte count (not matched to the entries)
  std::uint32_t key = 1;
  while (out.size() < target / 3) {
    put_u32(out, key);
    put_u32(out, 0x0E000000u + key * 4 + rng() % 4);
    key += 1 + rng() % 2;
  }
  out.push_back(2);
  out.insert(out.end(), {0xC0, 0x00, 0x00, 0x00});
  key = 1;
  while (out.size() < target) {
    put_u32(out, key);
    std::string name = words[rng() % words.size()];
    name += words[rng() % words.size()];
    name += std::to_string(rng() % 1000);
    put_name(out, name);
    key += 1 + rng() % 3;
  }
  return out;
}

Bytes incompressible(std::size_t size) {
  std::mt19937 rng(7);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Short repeating patterns: every reference overlaps the bytes it produces.
Bytes overlapping_runs(std::size_t size) {
  std::mt19937 rng(9);
  Bytes out;
  while (out.size() < size) {
    const std::size_t period = 1 + rng() % 7;
    const std::size_t start = out.size();
    for (std::size_t k = 0; k < period; ++k) out.push_back(static_cast<std::uint8_t>(rng()));
    for (std::size_t k = 0; k < 200; ++k) out.push_back(out[start + k % period]);
  }
  out.resize(size);
  return out;
}

double thread_seconds() {
  timespec now{};
  (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);  // cannot fail for this clock on Linux
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Output bytes per CPU second of `produce`, best of several rounds.
template <class Produce>
double best_rate(std::size_t bytes, Produce produce) {
  double best = 0;
  for (int round = 0; round < 20; ++round) {
    constexpr int kCalls = 20;
    const double start = thread_seconds();
    for (int i = 0; i < kCalls; ++i) produce();
    best = std::max(best, static_cast<double>(bytes) * kCalls / (thread_seconds() - start));
  }
  return best;
}

// The two ceilings a decoder is held against: memcpy into a buffer already
// in cache, and copying into a new vector (allocation and first touch of the
// pages included), which is what returning stored bytes unchanged costs.
double memcpy_rate(const Bytes& source) {
  Bytes target(source.size());
  return best_rate(source.size(), [&] {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  });
}

double new_vector_rate(const Bytes& source) {
  return best_rate(source.size(), [&] {
    Bytes copy(source.begin(), source.end());
    benchmark::DoNotOptimize(copy.data());
  });
}

void run_decompress(benchmark::State& state, const Bytes& content) {
  const Bytes stored = wrenfallow::dat::writer::compress_entry(content).value();
  if (wrenfallow::dat::decompress_lrs(stored) != content) {
    state.SkipWithError("decoded bytes differ from the original");
    return;
  }
  const double copy_rate = memcpy_rate(content);
  const double vector_rate = new_vector_rate(content);
  const double start = thread_seconds();
  for ([[maybe_unused]] auto _ : state) {
    Bytes out = wrenfallow::dat::decompress_lrs(stored);
    benchmark::DoNotOptimize(out.data());
  }
  const double decode_rate =
      static_cast<double>(content.size()) * static_cast<double>(state.iterations()) / (thread_seconds() - start);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
  state.counters["vs_memcpy"] = decode_rate / copy_rate;
  state.counters["vs_new_vector"] = decode_rate / vector_rate;
  state.counters["stored_ratio"] = static_cast<double>(stored.size()) / static_cast<double>(content.size());
}

void BM_Decompress_MapperRecord(benchmark::State& state) {
  static const Bytes content = mapper_like_record(1 << 20);
  run_decompress(state, content);
}

void BM_Decompress_OverlappingRuns(benchmark::State& state) {
  static const Bytes content = overlapping_runs(1 << 20);
  run_decompress(state, content);
}

void BM_Decompress_Incompressible(benchmark::State& state) {
  static const Bytes content = incompressible(1 << 20);
  run_decompress(state, content);
}

// One record of the generated portal-like archives, about 930 KB stored.
Bytes generated_mapper_record() {
  wrenfallow::dat::sample::ArchiveShape shape;
  shape.mapper_records = 1;
  shape.mapper_bytes = 823'000;  // the generator gives this record 930,004 bytes
  const auto records = wrenfallow::dat::sample::dual_did_mapper_records(shape);
  return wrenfallow::dat::writer::encode_dual_did_mapper(records.front()).value();
}

void BM_VersusLz4_MapperRecord(benchmark::State& state) {
  static const Bytes content = generated_mapper_record();
  const Bytes stored = wrenfallow::dat::writer::compress_entry(content).value();
  const int source_size = static_cast<int>(content.size());
  std::vector<char> lz4_stored(static_cast<std::size_t>(LZ4_compressBound(source_size)));
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): LZ4 takes bytes as char
  const int lz4_size = LZ4_compress_default(reinterpret_cast<const char*>(content.data()), lz4_stored.data(),
                                            source_size, static_cast<int>(lz4_stored.size()));
  const auto lz4_decode = [&] {
    Bytes out(content.size());
    const int n = LZ4_decompress_safe(lz4_stored.data(), reinterpret_cast<char*>(out.data()), lz4_size,
                                      source_size);
    benchmark::DoNotOptimize(out.data());
    return n;
  };
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto lrs_decode = [&] {
    Bytes out = wrenfallow::dat::decompress_lrs(stored);
    benchmark::DoNotOptimize(out.data());
  };
  if (lz4_size <= 0 || lz4_decode() != source_size || wrenfallow::dat::decompress_lrs(stored) != content) {
    state.SkipWithError("a decoder does not give the original bytes back");
    return;
  }
  double lrs_best = 0;
  double lz4_best = 0;
  for ([[maybe_unused]] auto _ : state) {
    lrs_best = std::max(lrs_best, best_rate(content.size(), lrs_decode));
    lz4_best = std::max(lz4_best, best_rate(content.size(), lz4_decode));
  }
  state.counters["content_KB"] = static_cast<double>(content.size()) / 1000;
  state.counters["lrs_stored_ratio"] = static_cast<double>(stored.size()) / static_cast<double>(content.size());
  state.counters["lz4_stored_ratio"] = static_cast<double>(lz4_size) / static_cast<double>(content.size());
  state.counters["lrs_GBps"] = lrs_best / 1e9;
  state.counters["lz4_GBps"] = lz4_best / 1e9;
  state.counters["lrs_vs_lz4"] = lrs_best / lz4_best;
}

void BM_Memcpy_SameSize(benchmark::State& state) {
  static const Bytes content = mapper_like_record(1 << 20);
  Bytes target(content.size());
  for ([[maybe_unused]] auto _ : state) {
    std::memcpy(target.data(), content.data(), content.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

BENCHMARK(BM_Decompress_MapperRecord);
BENCHMARK(BM_Decompress_OverlappingRuns);
BENCHMARK(BM_Decompress_Incompressible);
BENCHMARK(BM_VersusLz4_MapperRecord)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_CopyToNewVector_SameSize(benchmark::State& state) {
  static const Bytes content = mapper_like_record(1 << 20);
  for ([[maybe_unused]] auto _ : state) {
    Bytes copy(content.begin(), content.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

BENCHMARK(BM_Memcpy_SameSize);
BENCHMARK(BM_CopyToNewVector_SameSize);

}  // namespace

BENCHMARK_MAIN();
