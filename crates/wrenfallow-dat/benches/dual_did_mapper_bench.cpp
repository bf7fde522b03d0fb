// Decoding a large DualDidMapper record, side by side with the cost of
// filling the same four maps from keys and values already in memory. The
// second is the floor: a decoder can at best match it, since it must build
// those maps too.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "item_names.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/text/decode.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"
#include "wrenfallow/small_block_pool.hpp"

namespace {

using wrenfallow::dat::ByteCursor;
using wrenfallow::dat::DualDidMapper;
using wrenfallow::dat::writer::DualDidMapperEntries;
using wrenfallow::dat::writer::IdEntry;
using wrenfallow::dat::writer::NameEntry;

constexpr std::size_t kTargetBytes = 1 << 20;

// Half the record's bytes are id entries, half name entries. Keys are
// distinct, so the decoded maps hold every stored entry. Two kinds of names:
// random ones of 4 to 40 characters, a few in windows-1252 rather than ASCII;
// and the sample generator's item names (mostly with windows-1252 letters,
// most of them longer than a string's inline buffer once decoded), as the
// generated archives that the whole-program sweep reads hold them.
enum class Names { RandomAscii, ItemNames };

struct Workload {
  DualDidMapperEntries stored;  // entries in stored order
  std::vector<std::uint8_t> bytes;
  DualDidMapper decoded;  // the decoded names, for the floor
  std::size_t entries = 0;
};

std::string random_name(std::mt19937& rng) {
  const std::size_t length = std::uniform_int_distribution<std::size_t>(4, 40)(rng);
  std::string name(length, ' ');
  for (char& c : name) c = static_cast<char>('A' + rng() % 26);
  if (rng() % 50 == 0) name[0] = static_cast<char>(0xE9);  // windows-1252 e acute
  return name;
}

Workload make_workload(Names names) {
  std::mt19937 rng(1234);
  wrenfallow::dat::sample::DeterministicRandom item_random(1234);
  DualDidMapperEntries entries;
  entries.id = 0x27000001;
  std::size_t id_bytes = 0;
  std::size_t name_bytes = 0;
  std::uint32_t next_key = 0;
  while (id_bytes + name_bytes < kTargetBytes) {
    const bool client = (next_key & 1) == 0;
    if (id_bytes <= name_bytes) {
      auto& map = client ? entries.client_enum_to_id : entries.server_enum_to_id;
      map.push_back(IdEntry{next_key++, static_cast<std::uint32_t>(rng())});
      id_bytes += 8;
    } else {
      auto& map = client ? entries.client_enum_to_name : entries.server_enum_to_name;
      map.push_back(NameEntry{next_key++, names == Names::RandomAscii
                                              ? random_name(rng)
                                              : wrenfallow::dat::sample::item_name(item_random)});
      name_bytes += 5 + map.back().bytes.size();
    }
  }
  Workload workload;
  workload.stored = entries;
  workload.bytes = wrenfallow::dat::writer::encode_dual_did_mapper(entries).value();
  ByteCursor cursor(workload.bytes);
  workload.decoded = DualDidMapper::read_le(cursor).value();
  workload.entries = entries.client_enum_to_id.size() + entries.client_enum_to_name.size() +
                     entries.server_enum_to_id.size() + entries.server_enum_to_name.size();
  return workload;
}

const Workload& workload(Names names = Names::RandomAscii) {
  static const Workload random_ascii = make_workload(Names::RandomAscii);
  static const Workload item_names = make_workload(Names::ItemNames);
  return names == Names::RandomAscii ? random_ascii : item_names;
}

void report_rates(benchmark::State& state, const Workload& w) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes.size()));
  state.counters["entries"] = benchmark::Counter(
      static_cast<double>(state.iterations() * w.entries), benchmark::Counter::kIsRate);
}

// Pooled: as the parity sweep's helper threads decode, with their small
// blocks (the names) from the thread's own lists.
enum class Blocks { Heap, Pooled };

void BM_DecodeDualDidMapper(benchmark::State& state, Names names, Blocks blocks) {
  const Workload& w = workload(names);
  std::optional<wrenfallow::small_blocks::PoolingScope> pooling;
  if (blocks == Blocks::Pooled) pooling.emplace();
  for ([[maybe_unused]] auto _ : state) {
    ByteCursor cursor(w.bytes);
    auto record = DualDidMapper::read_le(cursor);
    benchmark::DoNotOptimize(record);
  }
  report_rates(state, w);
}

// Pairs as they would sit in memory before any map exists.
struct FloorInput {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> client_ids, server_ids;
  std::vector<std::pair<std::uint32_t, std::string>> client_names, server_names;
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> id_pairs(const std::vector<IdEntry>& stored) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  pairs.reserve(stored.size());
  for (const IdEntry& entry : stored) pairs.emplace_back(entry.key, entry.value);
  return pairs;
}

std::vector<std::pair<std::uint32_t, std::string>> name_pairs(
    const std::vector<NameEntry>& stored, const DualDidMapper::NameMap& decoded) {
  std::vector<std::pair<std::uint32_t, std::string>> pairs;
  pairs.reserve(stored.size());
  for (const NameEntry& entry : stored) pairs.emplace_back(entry.key, decoded.at(entry.key));
  return pairs;
}

// In stored order, as the decoder meets them: the order of insertion decides
// how the maps' memory is touched.
FloorInput floor_input(const Workload& w) {
  return {id_pairs(w.stored.client_enum_to_id), id_pairs(w.stored.server_enum_to_id),
          name_pairs(w.stored.client_enum_to_name, w.decoded.client_enum_to_name),
          name_pairs(w.stored.server_enum_to_name, w.decoded.server_enum_to_name)};
}

template <class Map, class Pairs>
Map build_map(const Pairs& pairs) {
  Map map;
  map.reserve(pairs.size());
  for (const auto& [key, value] : pairs) map.insert_or_assign(key, value);  // copies strings
  return map;
}

// The floor for a given pair of map types: four maps, each reserved once and
// filled with copies of the in-memory keys and values (a decoded record owns
// its strings, so the copy is part of the floor).
template <class IdMap, class NameMap>
void BM_BuildFourMapsFloor(benchmark::State& state) {
  const Workload& w = workload();
  const FloorInput input = floor_input(w);
  for ([[maybe_unused]] auto _ : state) {
    auto client_ids = build_map<IdMap>(input.client_ids);
    auto client_names = build_map<NameMap>(input.client_names);
    auto server_ids = build_map<IdMap>(input.server_ids);
    auto server_names = build_map<NameMap>(input.server_names);
    benchmark::DoNotOptimize(client_ids);
    benchmark::DoNotOptimize(client_names);
    benchmark::DoNotOptimize(server_ids);
    benchmark::DoNotOptimize(server_names);
  }
  report_rates(state, w);
}

// The names alone: the generator's item names (5 to 40 bytes, most with
// windows-1252 letters or punctuation from 0x80-0x9F) turned into text one
// after another, each string freed before the next, so that the figure is
// the decoder's and not the cache misses of a map being filled.
void BM_DecodeItemNameTexts(benchmark::State& state) {
  constexpr std::size_t kNames = 4096;
  wrenfallow::dat::sample::DeterministicRandom random(1252);
  std::vector<std::string> names;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < kNames; ++i) {
    names.push_back(wrenfallow::dat::sample::item_name(random));
    bytes += names.back().size();
  }
  for ([[maybe_unused]] auto _ : state) {
    for (const std::string& name : names) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
      std::string text = wrenfallow::dat::decode_text(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["names"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kNames), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DecodeItemNameTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeDualDidMapper, random_ascii, Names::RandomAscii, Blocks::Heap)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeDualDidMapper, item_names, Names::ItemNames, Blocks::Heap)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeDualDidMapper, item_names_pooled, Names::ItemNames, Blocks::Pooled)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildFourMapsFloor<DualDidMapper::IdMap, DualDidMapper::NameMap>)
    ->Name("BM_BuildFourMapsFloor/record_maps")
    ->Unit(benchmark::kMicrosecond);
// The node-based standard map, for comparison with the record's own map type.
BENCHMARK(BM_BuildFourMapsFloor<std::unordered_map<std::uint32_t, std::uint32_t>,
                                std::unordered_map<std::uint32_t, std::string>>)
    ->Name("BM_BuildFourMapsFloor/std_unordered_map")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
