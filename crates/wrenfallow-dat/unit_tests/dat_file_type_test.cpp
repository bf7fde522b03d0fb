/*
 * Fixes the behaviour of DatFileType: each member's stored number and debug name, equality, and
 * how an identifier is classified by the kind of archive it sits in. Portal and local archives go
 * by the identifier's top byte through a fixed table. Cell archives go by its low 16 bits, an
 * unknown kind by from_id's guess, and 0xFFFF0001 is Iteration in every kind. Hand-picked cases
 * pin down the rules, sweeps over a grid of sample identifiers check how the kinds relate, and
 * id_range_in_dat is checked against the classification.
 */
#include "wrenfallow/dat/file_type.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace wrenfallow::dat {
// Failure messages name the member rather than a bare number.
// NOLINTNEXTLINE(misc-use-anonymous-namespace): found by argument-dependent lookup, which skips those
static void PrintTo(DatFileType type, std::ostream* os) {
  *os << debug_name(type) << " (" << type.to_u32() << ")";
}
}  // namespace wrenfallow::dat

namespace {

using wrenfallow::dat::DatFileType;
using wrenfallow::dat::DatKind;

// The nested Value enum must be backed by uint32_t so that stored numbers up to 0xFFFFFF01 fit.
// Comparing a classified DatFileType with a bare enumerator must give a plain bool.
static_assert(std::is_same_v<std::underlying_type_t<DatFileType::Value>, std::uint32_t>);
static_assert(std::is_same_v<decltype(DatFileType::from_id_in_dat(0, DatKind::Portal) ==
                                      DatFileType::DualDataIDMapper),
                             bool>);

// value is what to_u32 must return for type, and name is what debug_name must return.
struct Member {
  DatFileType type;
  std::uint32_t value;
  std::string_view name;
};

// Every member with its stored number and name.
constexpr Member kMembers[] = {
    {DatFileType::Unknown, 0x00, "Unknown"},
    {DatFileType::Model, 0x01, "Model"},
    {DatFileType::SetupModel, 0x02, "SetupModel"},
    {DatFileType::Animation, 0x03, "Animation"},
    {DatFileType::Palette, 0x04, "Palette"},
    {DatFileType::SurfaceTexture, 0x05, "SurfaceTexture"},
    {DatFileType::Texture, 0x06, "Texture"},
    {DatFileType::Surface, 0x08, "Surface"},
    {DatFileType::MotionTable, 0x09, "MotionTable"},
    {DatFileType::Audio, 0x0A, "Audio"},
    {DatFileType::EnvCell, 0x0D, "EnvCell"},
    {DatFileType::Table, 0x0E, "Table"},
    {DatFileType::PaletteSet, 0x0F, "PaletteSet"},
    {DatFileType::Clothing, 0x10, "Clothing"},
    {DatFileType::DegradeInfo, 0x11, "DegradeInfo"},
    {DatFileType::Scene, 0x12, "Scene"},
    {DatFileType::Region, 0x13, "Region"},
    {DatFileType::Keymap, 0x14, "Keymap"},
    {DatFileType::RenderTexture, 0x15, "RenderTexture"},
    {DatFileType::RenderMaterial, 0x16, "RenderMaterial"},
    {DatFileType::MaterialModifier, 0x17, "MaterialModifier"},
    {DatFileType::MaterialInstance, 0x18, "MaterialInstance"},
    {DatFileType::RenderMesh, 0x19, "RenderMesh"},
    {DatFileType::SoundTable, 0x20, "SoundTable"},
    {DatFileType::Layout, 0x21, "Layout"},
    {DatFileType::EnumMapper, 0x22, "EnumMapper"},
    {DatFileType::StringTable, 0x23, "StringTable"},
    {DatFileType::StringTableString, 0x24, "StringTableString"},
    {DatFileType::DataIDMapper, 0x25, "DataIDMapper"},
    {DatFileType::ActionMap, 0x26, "ActionMap"},
    {DatFileType::DualDataIDMapper, 0x27, "DualDataIDMapper"},
    {DatFileType::CombatManeuverTable, 0x30, "CombatManeuverTable"},
    {DatFileType::LanguageString, 0x31, "LanguageString"},
    {DatFileType::ParticleEmitter, 0x32, "ParticleEmitter"},
    {DatFileType::PhysicsScript, 0x33, "PhysicsScript"},
    {DatFileType::PhysicsScriptTable, 0x34, "PhysicsScriptTable"},
    {DatFileType::MutateFilter, 0x38, "MutateFilter"},
    {DatFileType::MasterProperty, 0x39, "MasterProperty"},
    {DatFileType::Font, 0x40, "Font"},
    {DatFileType::StringState, 0x41, "StringState"},
    {DatFileType::BSPNodeType, 0x42, "BSPNodeType"},
    {DatFileType::DatabaseProperties, 0x78, "DatabaseProperties"},
    {DatFileType::IndoorCell, 0xFD, "IndoorCell"},
    {DatFileType::Landblock, 0xFE, "Landblock"},
    {DatFileType::LandblockInfo, 0xFF, "LandblockInfo"},
    {DatFileType::Iteration, 0xFE01, "Iteration"},
    {DatFileType::Custom, 0xFFFFFF00, "Custom"},
    {DatFileType::MotionKinematics, 0xFFFFFF01, "MotionKinematics"},
};

TEST(DatFileTypeTest, MembersHoldTheirStoredNumbersAndNames) {
  for (const Member& member : kMembers) {
    EXPECT_EQ(member.type.to_u32(), member.value) << member.name;
    EXPECT_EQ(debug_name(member.type), member.name) << member.value;
  }
}

// Every ordered pair is compared, each member with itself included. Both == and != must therefore
// follow the stored numbers exactly.
TEST(DatFileTypeTest, ValuesAreEqualExactlyWhenTheirNumbersAre) {
  for (const Member& a : kMembers) {
    for (const Member& b : kMembers) {
      EXPECT_EQ(a.type == b.type, a.value == b.value) << a.name << " vs " << b.name;
      EXPECT_EQ(a.type != b.type, a.value != b.value) << a.name << " vs " << b.name;
    }
  }
}

// The top-byte table: the 42 prefixes that name a type. Every other byte,
// 0xFD to 0xFF included, is Unknown.
const std::map<std::uint8_t, DatFileType>& portal_prefixes() {
  // 0x06 and 0x07 both map to Texture, which is why Texture's portal range below spans two
  // prefixes. 0xFD to 0xFF are left out, so in a portal archive they classify as Unknown even
  // though the cell members carry those stored numbers.
  static const std::map<std::uint8_t, DatFileType> table = {
      {0x01, DatFileType::Model},
      {0x02, DatFileType::SetupModel},
      {0x03, DatFileType::Animation},
      {0x04, DatFileType::Palette},
      {0x05, DatFileType::SurfaceTexture},
      {0x06, DatFileType::Texture},
      {0x07, DatFileType::Texture},
      {0x08, DatFileType::Surface},
      {0x09, DatFileType::MotionTable},
      {0x0A, DatFileType::Audio},
      {0x0D, DatFileType::EnvCell},
      {0x0E, DatFileType::Table},
      {0x0F, DatFileType::PaletteSet},
      {0x10, DatFileType::Clothing},
      {0x11, DatFileType::DegradeInfo},
      {0x12, DatFileType::Scene},
      {0x13, DatFileType::Region},
      {0x14, DatFileType::Keymap},
      {0x15, DatFileType::RenderTexture},
      {0x16, DatFileType::RenderMaterial},
      {0x17, DatFileType::MaterialModifier},
      {0x18, DatFileType::MaterialInstance},
      {0x19, DatFileType::RenderMesh},
      {0x20, DatFileType::SoundTable},
      {0x21, DatFileType::Layout},
      {0x22, DatFileType::EnumMapper},
      {0x23, DatFileType::StringTable},
      {0x24, DatFileType::StringTableString},
      {0x25, DatFileType::DataIDMapper},
      {0x26, DatFileType::ActionMap},
      {0x27, DatFileType::DualDataIDMapper},
      {0x30, DatFileType::CombatManeuverTable},
      {0x31, DatFileType::LanguageString},
      {0x32, DatFileType::ParticleEmitter},
      {0x33, DatFileType::PhysicsScript},
      {0x34, DatFileType::PhysicsScriptTable},
      {0x38, DatFileType::MutateFilter},
      {0x39, DatFileType::MasterProperty},
      {0x40, DatFileType::Font},
      {0x41, DatFileType::StringState},
      {0x42, DatFileType::BSPNodeType},
      {0x78, DatFileType::DatabaseProperties},
  };
  return table;
}

DatFileType expected_for_prefix(unsigned prefix) {
  // Any byte not in the table is expected to be Unknown. The cast cannot lose bits because callers
  // pass 0 to 0xFF.
  const auto it = portal_prefixes().find(static_cast<std::uint8_t>(prefix));
  return it == portal_prefixes().end() ? DatFileType(DatFileType::Unknown) : it->second;
}

TEST(DatFileTypeTest, PortalPrefixTableCoversEveryByte) {
  // Fixes the table at 42 rows before the sweep compares all 256 prefixes against it.
  ASSERT_EQ(portal_prefixes().size(), 42u);
  // The counter is unsigned rather than uint8_t, so prefix <= 0xFF ends the loop. A uint8_t
  // counter would wrap to 0 and never stop.
  for (unsigned prefix = 0; prefix <= 0xFF; ++prefix) {
    EXPECT_EQ(DatFileType::classify_portal_prefix(static_cast<std::uint8_t>(prefix)),
              expected_for_prefix(prefix))
        << "prefix " << prefix;
  }
}

struct IdCase {
  std::uint32_t id;
  DatKind kind;
  DatFileType expected;
};

class FromIdInDatTest : public testing::TestWithParam<IdCase> {};

TEST_P(FromIdInDatTest, YieldsTheListedType) {
  const IdCase& c = GetParam();
  EXPECT_EQ(DatFileType::from_id_in_dat(c.id, c.kind), c.expected)
      << std::hex << "id 0x" << c.id << " in " << debug_name(c.kind);
}

// In the unknown-kind rows the low 16 bits are checked first: 0x0600FFFF is Landblock, not
// Texture, while 0x06001234 falls through to the top byte. A prefix the table lacks gives
// IndoorCell when the low half is nonzero (0x7F000001, 0xFD000001) and Unknown when it is zero. In
// cell archives 0x27000001 is IndoorCell because only its low half 0x0001 counts.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FromIdInDatTest,
    testing::Values(
        // The iteration record is the same in every kind, cell included.
        IdCase{0xFFFF0001, DatKind::Portal, DatFileType::Iteration},
        IdCase{0xFFFF0001, DatKind::Cell, DatFileType::Iteration},
        IdCase{0xFFFF0001, DatKind::Local, DatFileType::Iteration},
        IdCase{0xFFFF0001, DatKind::Unknown, DatFileType::Iteration},
        // Portal: the top-byte table only.
        IdCase{0x27000001, DatKind::Portal, DatFileType::DualDataIDMapper},
        IdCase{0x07000010, DatKind::Portal, DatFileType::Texture},
        IdCase{0xFD000001, DatKind::Portal, DatFileType::Unknown},
        IdCase{0x00000001, DatKind::Portal, DatFileType::Unknown},
        IdCase{0x0600FFFF, DatKind::Portal, DatFileType::Texture},
        IdCase{0xFFFF0002, DatKind::Portal, DatFileType::Unknown},
        // Local reads like portal.
        IdCase{0x27000001, DatKind::Local, DatFileType::DualDataIDMapper},
        IdCase{0x07000010, DatKind::Local, DatFileType::Texture},
        IdCase{0xFD000001, DatKind::Local, DatFileType::Unknown},
        IdCase{0x0600FFFF, DatKind::Local, DatFileType::Texture},
        // Cell: the low 16 bits only.
        IdCase{0x0101FFFF, DatKind::Cell, DatFileType::Landblock},
        IdCase{0x0101FFFE, DatKind::Cell, DatFileType::LandblockInfo},
        IdCase{0x01010100, DatKind::Cell, DatFileType::IndoorCell},
        IdCase{0x01010000, DatKind::Cell, DatFileType::Unknown},
        IdCase{0x27000001, DatKind::Cell, DatFileType::IndoorCell},
        IdCase{0x0101FFFD, DatKind::Cell, DatFileType::IndoorCell},
        IdCase{0xFFFF0002, DatKind::Cell, DatFileType::IndoorCell},
        // Unknown kind: the best guess from the identifier alone.
        IdCase{0x0600FFFF, DatKind::Unknown, DatFileType::Landblock},
        IdCase{0x0600FFFE, DatKind::Unknown, DatFileType::LandblockInfo},
        IdCase{0x06001234, DatKind::Unknown, DatFileType::Texture},
        IdCase{0x27000000, DatKind::Unknown, DatFileType::DualDataIDMapper},
        IdCase{0x7F000001, DatKind::Unknown, DatFileType::IndoorCell},
        IdCase{0x7F000000, DatKind::Unknown, DatFileType::Unknown},
        IdCase{0x00000000, DatKind::Unknown, DatFileType::Unknown},
        IdCase{0xFD000001, DatKind::Unknown, DatFileType::IndoorCell}));

// A spread of identifiers: every prefix with suffixes on both sides of each
// boundary the rules look at, and varied middle bytes.
template <class F>
void for_each_sample_id(const F& visit) {
  // The suffixes straddle the cell rules: 0x0000 is Unknown, 0x0001 and 0x0100 are plain cells,
  // 0xFFFD lies just below LandblockInfo at 0xFFFE, and 0xFFFF is Landblock. 256 prefixes × 4
  // middles × 7 suffixes give 7168 identifiers, 0xFFFF0001 among them.
  constexpr std::uint32_t kSuffixes[] = {0x0000, 0x0001, 0x0100, 0x1234, 0xFFFD, 0xFFFE, 0xFFFF};
  constexpr std::uint32_t kMiddles[] = {0x00, 0x01, 0x7F, 0xFF};
  for (std::uint32_t prefix = 0; prefix <= 0xFF; ++prefix) {
    for (const std::uint32_t middle : kMiddles) {
      // prefix is unsigned and at most 0xFF, so prefix << 24 reaches at most 0xFF000000 and the
      // three parts never overlap.
      for (const std::uint32_t suffix : kSuffixes) visit((prefix << 24) | (middle << 16) | suffix);
    }
  }
}

TEST(DatFileTypeTest, LocalArchivesReadIdentifiersLikePortalArchives) {
  for_each_sample_id([](std::uint32_t id) {
    EXPECT_EQ(DatFileType::from_id_in_dat(id, DatKind::Local),
              DatFileType::from_id_in_dat(id, DatKind::Portal))
        << std::hex << id;
  });
}

TEST(DatFileTypeTest, UnknownKindDefersToTheIdentifierAlone) {
  for_each_sample_id([](std::uint32_t id) {
    EXPECT_EQ(DatFileType::from_id_in_dat(id, DatKind::Unknown), DatFileType::from_id(id))
        << std::hex << id;
  });
}

TEST(DatFileTypeTest, CellArchivesIgnoreTheTopSixteenBits) {
  for_each_sample_id([](std::uint32_t id) {
    // 0xFFFF0001 is Iteration, but its low half 0x0001 alone is an IndoorCell. This one sample is
    // therefore the exception to the rule.
    if (id == 0xFFFF0001) return;
    EXPECT_EQ(DatFileType::from_id_in_dat(id, DatKind::Cell),
              DatFileType::from_id_in_dat(id & 0xFFFF, DatKind::Cell))
        << std::hex << id;
  });
}

TEST(DatFileTypeTest, CustomAndMotionKinematicsAreNeverYielded) {
  constexpr DatKind kKinds[] = {DatKind::Portal, DatKind::Cell, DatKind::Local, DatKind::Unknown};
  // Every sampled identifier is checked under every kind, including the unknown kind's guess.
  for_each_sample_id([&](std::uint32_t id) {
    for (const DatKind kind : kKinds) {
      const DatFileType type = DatFileType::from_id_in_dat(id, kind);
      EXPECT_NE(type, DatFileType::Custom) << std::hex << id;
      EXPECT_NE(type, DatFileType::MotionKinematics) << std::hex << id;
    }
  });
}

}  // namespace

namespace {

// Where a member has a range in a kind, the range must be tight (both ends classify to the member)
// and whole (every sample identifier of the member lies inside it). Members with no range in that
// kind are skipped.
TEST(DatFileTypeTest, IdRangeHoldsEveryIdentifierOfItsMember) {
  constexpr DatKind kKinds[] = {DatKind::Portal, DatKind::Cell, DatKind::Local, DatKind::Unknown};
  for (const Member& member : kMembers) {
    for (const DatKind kind : kKinds) {
      const auto range = member.type.id_range_in_dat(kind);
      if (!range) continue;
      // Tight: both ends are the member's own.
      EXPECT_EQ(DatFileType::from_id_in_dat(range->first, kind), member.type) << member.name;
      EXPECT_EQ(DatFileType::from_id_in_dat(range->last, kind), member.type) << member.name;
      // Whole: no identifier of the member lies outside.
      for_each_sample_id([&](std::uint32_t id) {
        // Identifiers of other types say nothing about this range.
        if (DatFileType::from_id_in_dat(id, kind) != member.type) return;
        EXPECT_TRUE(id >= range->first && id <= range->last)
            << member.name << " in " << debug_name(kind) << std::hex << ": 0x" << id;
      });
    }
  }
}

struct RangeCase {
  DatFileType type = DatFileType::Unknown;
  DatKind kind = DatKind::Unknown;
  // first is nullopt where no range is expected. last keeps its default then and is compared only
  // when a range comes back.
  std::optional<std::uint32_t> first;
  std::uint32_t last = 0;
};

TEST(DatFileTypeTest, IdRangeIsKnownOnlyWhereTheTopByteDecides) {
  // Texture's portal range covers two top bytes, 0x06000000 to 0x07FFFFFF, because prefixes 0x06
  // and 0x07 both map to it.
  const RangeCase cases[] = {
      {DatFileType::DualDataIDMapper, DatKind::Portal, 0x27000000, 0x27FFFFFF},
      {DatFileType::DualDataIDMapper, DatKind::Local, 0x27000000, 0x27FFFFFF},
      {DatFileType::Texture, DatKind::Portal, 0x06000000, 0x07FFFFFF},
      {DatFileType::DatabaseProperties, DatKind::Portal, 0x78000000, 0x78FFFFFF},
      // The low 16 bits decide in cell archives, and the guess in unknown ones.
      {DatFileType::DualDataIDMapper, DatKind::Cell, std::nullopt, 0},
      {DatFileType::DualDataIDMapper, DatKind::Unknown, std::nullopt, 0},
      // Unknown spans the gaps of the table; Iteration and the cell members no
      // top byte names.
      {DatFileType::Unknown, DatKind::Portal, std::nullopt, 0},
      {DatFileType::Iteration, DatKind::Portal, std::nullopt, 0},
      {DatFileType::Landblock, DatKind::Portal, std::nullopt, 0},
  };
  for (const RangeCase& c : cases) {
    const auto range = c.type.id_range_in_dat(c.kind);
    // Reducing the result to an optional first makes an unexpected range, or a missing one, fail
    // as a plain mismatch of optionals.
    const std::optional<std::uint32_t> first = range ? std::optional(range->first) : std::nullopt;
    EXPECT_EQ(first, c.first) << debug_name(c.type) << " in " << debug_name(c.kind);
    if (range) {
      EXPECT_EQ(range->last, c.last) << debug_name(c.type);
    }
  }
}

}  // namespace
