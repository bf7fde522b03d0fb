#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "file_map_builder.hpp"
#include "wrenfallow/dat/file_map.hpp"

namespace wrenfallow::dat {
namespace {

// (id, version): the version tells apart entries that share an id.
using IdVersions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Which entries are added as an inner node's (add_inner) rather than with
// add: a choice for speed only, which must never change the map.
enum class Split { None, All, EveryThird };

FileMap build(const IdVersions& added, Split split = Split::None, bool reserved = false) {
  FileMapBuilder builder = reserved ? FileMapBuilder(added.size()) : FileMapBuilder();
  for (std::size_t i = 0; i < added.size(); ++i) {
    const auto& [id, version] = added[i];
    const DatFileEntry entry{0, id, 0x400 + id, 10, 0, version};
    if (split == Split::All || (split == Split::EveryThird && i % 3 == 1)) {
      builder.add_inner(entry);
    } else {
      builder.add(entry);
    }
  }
  return builder.build();
}

IdVersions contents(const FileMap& map) {
  IdVersions out;
  for (const auto& [id, entry] : map) {
    EXPECT_EQ(id, entry.id);
    EXPECT_EQ(entry.offset, 0x400 + id);
    out.emplace_back(id, entry.version);
  }
  return out;
}

// What the directory must hold: ascending ids, each with the entry added last.
IdVersions expected_from(IdVersions added) {
  std::ranges::stable_sort(added, {}, &std::pair<std::uint32_t, std::uint32_t>::first);
  IdVersions out;
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (i + 1 < added.size() && added[i + 1].first == added[i].first) continue;
    out.push_back(added[i]);
  }
  return out;
}

// Generated inputs: `count` entries drawn from `distinct` ids placed by
// `id_of`, in random order, so ids repeat and arrive out of order.
template <class IdOf>
IdVersions generated(std::uint32_t count, std::uint32_t distinct, IdOf id_of) {
  std::mt19937 random(count ^ distinct);
  IdVersions out;
  for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(id_of(random() % distinct), i);
  return out;
}

// `count` distinct ids, ascending.
IdVersions ascending(std::uint32_t count) {
  IdVersions out;
  for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(i * 3 + 1, i);
  return out;
}

struct Case {
  std::string name;
  IdVersions added;
};

TEST(FileMapBuild, SortsByIdAndKeepsTheEntryAddedLast) {
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one entry", {{7, 1}}},
      {"ascending", {{1, 1}, {2, 2}, {3, 3}}},
      {"descending", {{3, 1}, {2, 2}, {1, 3}}},
      {"one id three times", {{5, 1}, {5, 2}, {5, 3}}},
      {"repeats interleaved", {{9, 1}, {4, 2}, {9, 3}, {1, 4}, {4, 5}, {9, 6}, {2, 7}}},
      {"the extreme ids", {{0xFFFFFFFF, 1}, {0, 2}, {0x80000000, 3}, {0xFFFFFFFF, 4}, {0, 5}}},
      {"pre-order of a tree", {{40, 1}, {80, 2}, {10, 3}, {20, 4}, {30, 5}, {50, 6}, {60, 7}, {90, 8}}},
      // Set aside every third: the rest ascending, but what is set aside
      // repeats an id kept, or one set aside.
      {"an inner entry repeating a later one", {{10, 1}, {20, 2}, {20, 3}, {30, 4}}},
      {"inner entries repeating each other", {{1, 1}, {7, 2}, {3, 3}, {4, 4}, {7, 5}, {8, 6}}},
      {"ascending, many", ascending(20'000)},
      {"many ids spread out",
       generated(20'000, 15'000, [](std::uint32_t k) { return 0x01000000 + k * 13 + (k % 7); })},
      {"many ids over the whole range", generated(20'000, 20'000, [](std::uint32_t k) { return k * 214'013U; })},
      // All but one id land in the first bucket: the sort within a bucket
      // carries the whole load.
      {"crowded into one bucket",
       generated(20'000, 5'000, [](std::uint32_t k) { return k == 0 ? 0xFFFFFFFFU : k; })},
  };
  for (const Case& c : cases) {
    const IdVersions expected = expected_from(c.added);
    for (const Split split : {Split::None, Split::All, Split::EveryThird}) {
      for (const bool reserved : {false, true}) {
        SCOPED_TRACE(c.name + ", split " + std::to_string(static_cast<int>(split)) +
                     (reserved ? ", reserved" : ""));
        const FileMap map = build(c.added, split, reserved);
        EXPECT_EQ(contents(map), expected);
        EXPECT_EQ(map.size(), expected.size());
        EXPECT_EQ(map.empty(), expected.empty());
      }
    }
  }
}

TEST(FileMapLookup, FindsPresentIdsOnly) {
  const FileMap map = build({{30, 1}, {10, 2}, {20, 3}, {10, 4}});
  for (const std::uint32_t id : {10U, 20U, 30U}) {
    SCOPED_TRACE(id);
    const auto found = map.find(id);
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->first, id);
    EXPECT_EQ(found->second.id, id);
    EXPECT_TRUE(map.contains(id));
    EXPECT_EQ(&map.at(id), &found->second);
  }
  EXPECT_EQ(map.at(10).version, 4U);
  for (const std::uint32_t id : {0U, 9U, 11U, 25U, 31U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(map.find(id), map.end());
    EXPECT_FALSE(map.contains(id));
    EXPECT_THROW((void)map.at(id), std::out_of_range);
  }
  const FileMap empty;
  EXPECT_EQ(empty.find(0), empty.end());
  EXPECT_THROW((void)empty.at(0), std::out_of_range);
}

TEST(FileMapLookup, MovingHandsOverTheEntries) {
  FileMap from = build({{2, 1}, {1, 2}});
  FileMap to(std::move(from));
  EXPECT_EQ(contents(to), (IdVersions{{1, 2}, {2, 1}}));
  FileMap assigned = build({{9, 9}});
  assigned = std::move(to);
  EXPECT_EQ(contents(assigned), (IdVersions{{1, 2}, {2, 1}}));
}

}  // namespace
}  // namespace wrenfallow::dat
