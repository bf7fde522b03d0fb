// Invariants of the motion command table, and its content checked run by run:
// the client numbers its commands in runs of consecutive command numbers that
// share one top byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "common/motion_command_names.hpp"

namespace common::motion_command_names {
namespace {

// A run of commands: `count` consecutive command numbers from `first`,
// all under `top_byte`, named `first_name` up to `last_name`.
struct CommandRun {
  // `first` is the low command number of the run's first row, and `top_byte` is shifted into bits
  // 24 to 31 by make_id. The run's last row is `first + count - 1`.
  std::uint32_t first;
  std::uint32_t top_byte;
  std::uint32_t count;
  std::string_view first_name;
  std::string_view last_name;
};

// Runs are listed in command-number order, and each starts where the one before ends. For example,
// 0x015 + 37 = 0x03A, which is where StopTurning starts. The run ending at 0x114 is followed by
// 0x118, which skips the three unused numbers. The last run ends at 0x171 + 43 - 1 = 0x19B.
constexpr CommandRun COMMAND_RUNS[] = {
    {0x000, 0x00, 1, "Invalid", "Invalid"},
    {0x001, 0x85, 2, "HoldRun", "HoldSidestep"},
    {0x003, 0x41, 1, "Ready", "Ready"},
    {0x004, 0x40, 1, "Stop", "Stop"},
    {0x005, 0x45, 2, "WalkForward", "WalkBackwards"},
    {0x007, 0x44, 1, "RunForward", "RunForward"},
    {0x008, 0x40, 5, "Fallen", "Off"},
    {0x00D, 0x65, 4, "TurnRight", "SideStepLeft"},
    {0x011, 0x40, 1, "Dead", "Dead"},
    {0x012, 0x41, 3, "Crouch", "Sleeping"},
    {0x015, 0x40, 37, "Falling", "MagicPray"},
    {0x03A, 0x20, 1, "StopTurning", "StopTurning"},
    {0x03B, 0x25, 1, "Jump", "Jump"},
    {0x03C, 0x80, 14, "HandCombat", "Magic"},
    {0x04A, 0x10, 2, "Hop", "Jumpup"},
    {0x04C, 0x13, 1, "Cheer", "Cheer"},
    {0x04D, 0x10, 44, "ChestBeat", "MagicPowerUp10"},
    {0x079, 0x13, 34, "ShakeFist", "Winded"},
    {0x09B, 0x12, 1, "YMCA", "YMCA"},
    {0x09C, 0x10, 6, "EnterGame", "ExitPortal"},
    {0x0A2, 0x08, 1, "Cancel", "Cancel"},
    {0x0A3, 0x09, 6, "UseSelected", "ExamineSelected"},
    {0x0A9, 0x08, 1, "CreateShortcutToSelected", "CreateShortcutToSelected"},
    {0x0AA, 0x09, 8, "PreviousCompassItem", "ToggleCombat"},
    {0x0B2, 0x0D, 3, "HighAttack", "LowAttack"},
    {0x0B5, 0x08, 3, "EnterChat", "SavePosition"},
    {0x0B8, 0x09, 2, "OptionsPanel", "ResetView"},
    {0x0BA, 0x0D, 6, "CameraLeftRotate", "CameraFarther"},
    {0x0C0, 0x09, 1, "FloorView", "FloorView"},
    {0x0C1, 0x0C, 1, "MouseLook", "MouseLook"},
    {0x0C2, 0x09, 3, "PreviousItem", "ClosestItem"},
    {0x0C5, 0x0D, 1, "ShiftView", "ShiftView"},
    {0x0C6, 0x09, 4, "MapView", "IncreasePowerSetting"},
    {0x0CA, 0x13, 3, "Pray", "Teapot"},
    {0x0CD, 0x10, 6, "SpecialAttack1", "MissileAttack3"},
    {0x0D3, 0x40, 1, "CastSpell", "CastSpell"},
    {0x0D4, 0x12, 1, "Flatulence", "Flatulence"},
    {0x0D5, 0x09, 10, "FirstPersonView", "InventoryPanel"},
    {0x0DF, 0x12, 1, "Demonet", "Demonet"},
    {0x0E0, 0x40, 2, "UseMagicStaff", "UseMagicWand"},
    {0x0E2, 0x10, 2, "Blink", "Bite"},
    {0x0E4, 0x40, 3, "TwitchSubstate1", "TwitchSubstate3"},
    {0x0E7, 0x09, 1, "CaptureScreenshotToFile", "CaptureScreenshotToFile"},
    {0x0E8, 0x80, 2, "BowNoAmmo", "CrossBowNoAmmo"},
    {0x0EA, 0x43, 15, "ShakeFistState", "PleadState"},
    {0x0F9, 0x42, 1, "ATOYOT", "ATOYOT"},
    {0x0FA, 0x43, 4, "SlouchState", "WindedState"},
    {0x0FE, 0x09, 16, "AutoCreateShortcuts", "SelectSelf"},
    {0x10E, 0x10, 2, "SkillHealSelf", "SkillHealOther"},
    {0x110, 0x09, 5, "PreviousMonster", "ClosestPlayer"},
    {0x118, 0x43, 1, "SnowAngelState", "SnowAngelState"},
    {0x119, 0x13, 1, "WarmHands", "WarmHands"},
    {0x11A, 0x43, 3, "CurtseyState", "MeditateState"},
    {0x11D, 0x09, 1, "TradePanel", "TradePanel"},
    {0x11E, 0x10, 23, "LogOut", "MagicPowerUp10Purple"},
    {0x135, 0x13, 1, "Helper", "Helper"},
    {0x136, 0x40, 4, "Pickup5", "Pickup20"},
    {0x13A, 0x10, 1, "HouseRecall", "HouseRecall"},
    {0x13B, 0x80, 2, "AtlatlCombat", "ThrownShieldCombat"},
    {0x13D, 0x43, 13, "SitState", "AtEaseState"},
    {0x14A, 0x13, 9, "NudgeLeft", "HaveASeat"},
    {0x153, 0x10, 1, "LifestoneRecall", "LifestoneRecall"},
    {0x154, 0x09, 17, "CharacterOptionsPanel", "MuteOnLosingFocus"},
    {0x165, 0x10, 3, "Fishing", "EnterPKLite"},
    {0x168, 0x09, 9, "AllegianceChat", "IssueSlashCommand"},
    {0x171, 0x10, 43, "AllegianceHometownRecall", "WoahDuplicate2"},
};

// Puts the top byte above the command number. For example, make_id(0x10, 0x04D) = 0x1000004D,
// which is ChestBeat.
constexpr std::uint32_t make_id(std::uint32_t top_byte, std::uint32_t command) {
  return (top_byte << 24) | command;
}

// Matches the "0x" and eight upper-case digits form used in the messages. Eleven characters
// including the terminator fit in the 16-byte buffer.
std::string hex(std::uint32_t id) {
  char text[16];
  (void)std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

// A plain linear scan that does not rely on the table's order. The run test therefore does not
// depend on the sorted lookup that other tests check.
const MotionCommandName* find_row(std::uint32_t id) {
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// Letters and digits are tested by explicit ranges, so the result does not depend on the locale.
TEST(MotionCommandTable, EveryNameIsNonEmptyAsciiLettersAndDigits) {
  // A row the table declares but never fills has an empty name.
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    EXPECT_FALSE(row.name.empty()) << hex(row.id);
    // all_of is true for an empty name, so an empty row is caught only by the check above.
    const bool alnum = std::ranges::all_of(row.name, [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    EXPECT_TRUE(alnum) << hex(row.id) << " " << row.name;
  }
}

// Comparing neighbours with strict less-than orders the whole table by transitivity and also rules
// out repeated identifiers.
TEST(MotionCommandTable, IdentifiersAreStrictlyAscending) {
  for (std::size_t i = 0; i + 1 < MOTION_COMMAND_NAMES.size(); ++i) {
    EXPECT_LT(MOTION_COMMAND_NAMES[i].id, MOTION_COMMAND_NAMES[i + 1].id)
        << "rows " << i << " and " << i + 1 << ": " << MOTION_COMMAND_NAMES[i].name << ", "
        << MOTION_COMMAND_NAMES[i + 1].name;
  }
}

// insert(...).second is false when the name was already in the set, which marks a duplicate.
TEST(MotionCommandTable, NamesAreUnique) {
  std::set<std::string_view> seen;
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    EXPECT_TRUE(seen.insert(row.name).second) << "duplicate name " << row.name;
  }
}

// Every identifier is a top byte in bits 24 to 31 and a command number in the low bits. That is
// why masking with 0xFFFF below yields the command number.
TEST(MotionCommandTable, BitsSixteenToTwentyThreeAreZero) {
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    EXPECT_EQ(row.id & 0x00FF0000u, 0u) << hex(row.id) << " " << row.name;
  }
}

// Comparing whole maps catches both a missing number and a repeated one. 0x000 to 0x19B is 412
// numbers; without 0x115 to 0x117 that leaves 409 rows.
TEST(MotionCommandTable, CommandNumbersCoverTheRangeOnceExceptTheThreeUnused) {
  std::map<std::uint32_t, int> occurrences;
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) ++occurrences[row.id & 0xFFFFu];
  std::map<std::uint32_t, int> expected;
  for (std::uint32_t command = 0x000; command <= 0x19B; ++command) {
    if (command < 0x115 || command > 0x117) expected[command] = 1;
  }
  EXPECT_EQ(occurrences, expected);
}

// Rows are ordered by the full identifier, top byte first. So the 0x08 rows follow Invalid even
// though their command numbers are high, and the 0x85 row comes last.
TEST(MotionCommandTable, FirstAndLastRowsByIdentifier) {
  EXPECT_EQ(MOTION_COMMAND_NAMES[0].id, 0x00000000u);
  EXPECT_EQ(MOTION_COMMAND_NAMES[0].name, "Invalid");
  EXPECT_EQ(MOTION_COMMAND_NAMES[1].id, 0x080000A2u);
  EXPECT_EQ(MOTION_COMMAND_NAMES[1].name, "Cancel");
  EXPECT_EQ(MOTION_COMMAND_NAMES[2].id, 0x080000A9u);
  EXPECT_EQ(MOTION_COMMAND_NAMES[2].name, "CreateShortcutToSelected");
  EXPECT_EQ(MOTION_COMMAND_NAMES.back().id, 0x85000002u);
  EXPECT_EQ(MOTION_COMMAND_NAMES.back().name, "HoldSidestep");
}

// For each run, every identifier must exist and the names at both ends must match. The summed
// counts must equal MOTION_COMMAND_COUNT. Together with the coverage test, this ties the runs to
// the whole table.
TEST(MotionCommandTable, EveryCommandRunIsPresentUnderItsTopByte) {
  std::uint32_t total = 0;
  for (const CommandRun& run : COMMAND_RUNS) {
    SCOPED_TRACE(std::string(run.first_name));
    total += run.count;
    for (std::uint32_t k = 0; k < run.count; ++k) {
      EXPECT_NE(find_row(make_id(run.top_byte, run.first + k)), nullptr)
          << "missing " << hex(make_id(run.top_byte, run.first + k));
    }
    const MotionCommandName* head = find_row(make_id(run.top_byte, run.first));
    const MotionCommandName* tail = find_row(make_id(run.top_byte, run.first + run.count - 1));
    // ASSERT ends the whole test, not just this run, and it guards the dereferences below.
    ASSERT_NE(head, nullptr);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(head->name, run.first_name);
    EXPECT_EQ(tail->name, run.last_name);
  }
  EXPECT_EQ(total, MOTION_COMMAND_COUNT);
}

// Spot checks inside runs: the first two rows of the 0x10 run at 0x04D, a row late in the last
// 0x10 run, and a row in the middle of the long 0x40 run.
TEST(MotionCommandTable, RowsInsideARunAreNamedInCommandOrder) {
  // ChestBeat starts the run at 0x04D under top byte 0x10.
  EXPECT_EQ(motion_command_name(0x1000004D), "ChestBeat");
  EXPECT_EQ(motion_command_name(0x1000004E), "TippedLeft");
  EXPECT_EQ(motion_command_name(0x10000186), "AttackHigh4");
  EXPECT_EQ(motion_command_name(0x4000002C), "MagicSelfHead");
}

// The expected totals add up to 409, one per row.
TEST(MotionCommandTable, ClassTotalsOverTheWholeTable) {
  const std::map<std::string_view, int> expected = {
      {"Invalid", 1},       {"Stance", 18}, {"Locomotion", 29}, {"Turn", 4},
      {"Jump", 1},          {"Stop", 1},    {"HoldKey", 2},     {"Aim", 13},
      {"MagicGesture", 15}, {"Posture", 4}, {"StateEmote", 36}, {"QuickEmote", 49},
      {"UiPanel", 0},       {"Action", 67}, {"AttackHigh", 22}, {"AttackMedium", 22},
      {"AttackLow", 22},    {"Misc", 103},
  };
  std::map<std::string_view, int> totals;
  // Every expected class is seeded with zero so a class with no rows, such as UiPanel, still
  // appears and compares equal. A class not in `expected` would add a key and fail the comparison.
  for (const auto& [name, count] : expected) totals[name] = 0;
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    ++totals[debug_name(motion_command_class(row.id))];
  }
  EXPECT_EQ(totals, expected);
}

// For these six top bytes every row is Misc, whatever its name says.
TEST(MotionCommandTable, MiscTopBytesClassifyAsMiscForEveryRow) {
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    const std::uint32_t top = row.id >> 24;
    if (top == 0x08 || top == 0x09 || top == 0x0C || top == 0x0D || top == 0x12 || top == 0x42) {
      EXPECT_EQ(debug_name(motion_command_class(row.id)), "Misc") << row.name;
    }
  }
}

}  // namespace
}  // namespace common::motion_command_names
