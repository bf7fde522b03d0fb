#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

DatFileEntry entry_of(const std::pair<std::uint32_t, std::uint32_t>& id_version) {
  return DatFileEntry{0, id_version.first, 0x400 + id_version.first, 10, 0, id_version.second};
}

// How the entries reach the builder: all placed as they come, or some held
// back as an inner node's are and placed later. Where entries are placed is
// a choice for speed only: the map must only depend on the walk's order, the
// order entries are added or held in.
enum class Split {
  None,      // every entry added where it comes
  TwoLevels, // every fifth held by a root node, placed between the runs of
             // the others (the walk's order: the root's entries first)
  Nested,    // in groups of six a b c d e f: hold {a, b}, hold {c}, add d,
             // place (c), add e, place (a), add f, place (b)
  AllHeld,   // each held on its own, all placed at the end by build
};

// Builds the map from `listed` as `split` says; `walk` receives the order the
// entries reached the builder in, which is what decides the map.
FileMap build(const IdVersions& listed, Split split, bool reserved, IdVersions& walk) {
  FileMapBuilder builder = reserved ? FileMapBuilder(listed.size()) : FileMapBuilder();
  walk.clear();
  const auto add = [&](std::size_t i) {
    builder.add(entry_of(listed[i]));
    walk.push_back(listed[i]);
  };
  const auto hold = [&](std::initializer_list<std::size_t> indices) {
    std::vector<DatFileEntry> held;
    for (const std::size_t i : indices) {
      held.push_back(entry_of(listed[i]));
      walk.push_back(listed[i]);
    }
    builder.hold(held);
  };
  switch (split) {
    case Split::None:
      for (std::size_t i = 0; i < listed.size(); ++i) add(i);
      break;
    case Split::TwoLevels: {
      std::vector<DatFileEntry> root;
      for (std::size_t i = 4; i < listed.size(); i += 5) {
        root.push_back(entry_of(listed[i]));
        walk.push_back(listed[i]);
      }
      builder.hold(root);
      for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i % 5 == 4) {
          builder.place_held();
        } else {
          add(i);
        }
      }
      break;
    }
    case Split::Nested: {
      std::size_t i = 0;
      for (; i + 6 <= listed.size(); i += 6) {
        hold({i, i + 1});
        hold({i + 2});
        add(i + 3);
        builder.place_held();
        add(i + 4);
        builder.place_held();
        add(i + 5);
        builder.place_held();
      }
      for (; i < listed.size(); ++i) add(i);
      break;
    }
    case Split::AllHeld:
      for (std::size_t i = 0; i < listed.size(); ++i) hold({i});
      break;
  }
  return builder.build();
}

FileMap build(const IdVersions& listed) {
  IdVersions walk;
  return build(listed, Split::None, false, walk);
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
      // Ascending as placed, but a held entry repeats a placed one, or
      // another held one.
      {"an inner entry repeating a later one", {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {40, 5}, {50, 6}}},
      {"inner entries repeating each other",
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}, {7, 10}}},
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
    for (const Split split : {Split::None, Split::TwoLevels, Split::Nested, Split::AllHeld}) {
      for (const bool reserved : {false, true}) {
        SCOPED_TRACE(c.name + ", split " + std::to_string(static_cast<int>(split)) +
                     (reserved ? ", reserved" : ""));
        IdVersions walk;
        const FileMap map = build(c.added, split, reserved, walk);
        const IdVersions expected = expected_from(walk);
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

TEST(FileMapLookup, LowerBoundFindsTheFirstIdNotBelow) {
  const FileMap map = build({{30, 1}, {10, 2}, {20, 3}, {0xFFFFFFFF, 4}});
  const std::vector<std::pair<std::uint32_t, std::ptrdiff_t>> cases = {
      {0, 0}, {10, 0}, {11, 1}, {20, 1}, {29, 2}, {30, 2}, {31, 3}, {0xFFFFFFFF, 3}};
  for (const auto& [id, index] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(map.lower_bound(id) - map.begin(), index);
  }
  const FileMap last_below = build({{5, 1}});
  EXPECT_EQ(last_below.lower_bound(6), last_below.end());
  const FileMap empty;
  EXPECT_EQ(empty.lower_bound(0), empty.end());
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
