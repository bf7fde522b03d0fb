// Lookup and classification of motion command identifiers, including
// identifiers that are not in the table.

#include "common/motion_command_names.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace common::motion_command_names {
namespace {

// Every row's identifier must resolve. Equal data() pointers show the result views the table's own
// text rather than a copy of it. The size check shows it is the whole name.
TEST(MotionCommandName, FindsEveryRowAndPointsIntoTheTable) {
  for (const MotionCommandName& row : MOTION_COMMAND_NAMES) {
    const std::optional<std::string_view> name = motion_command_name(row.id);
    // FAIL() returns from the test, so name-> below is only reached when the lookup found
    // something.
    if (!name) FAIL() << row.name;
    EXPECT_EQ(name->data(), row.name.data()) << "a copy instead of the table's own text";
    EXPECT_EQ(name->size(), row.name.size());
  }
}

// Where neighbouring rows are not consecutive, id + 1 lies strictly between them in the ascending
// table and must resolve to nothing. This catches a lookup that returns a nearest row. For
// example, after 0x080000A2 comes 0x080000A9, so 0x080000A3 must be absent.
TEST(MotionCommandName, IdentifiersBetweenRowsAreAbsent) {
  for (std::size_t i = 0; i + 1 < MOTION_COMMAND_NAMES.size(); ++i) {
    const std::uint32_t after = MOTION_COMMAND_NAMES[i].id + 1;
    if (after != MOTION_COMMAND_NAMES[i + 1].id) {
      EXPECT_EQ(motion_command_name(after), std::nullopt) << MOTION_COMMAND_NAMES[i].name;
    }
  }
}

// The first and last rows must be found. One past the last, the maximum value, a command number
// under a top byte it does not belong to, an unused command number, and 0x90000000 must all be
// absent. 0x90000000 classifies as UiPanel, but it is still not a row.
TEST(MotionCommandName, IdentifiersOutsideTheTable) {
  struct Case {
    std::uint32_t value = 0;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {0x00000000, "Invalid"},       // the first row
      {0x85000002, "HoldSidestep"},  // the last row
      {0x85000003, std::nullopt},    // just past the last row
      {0xFFFFFFFF, std::nullopt},   {0xDEADBEEF, std::nullopt},
      {0x00000001, std::nullopt},  // a command number under the wrong top byte
      {0x10000115, std::nullopt},  // an unused command number
      {0x90000000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(motion_command_name(c.value), c.name) << std::hex << c.value;
  }
}

// Values 0 to 17 map to these names in enumerator order. Value 18, one past the last, gets the
// fallback text instead of a name.
TEST(MotionCommandClass, DebugNamesAreTheEnumeratorNames) {
  const std::string_view names[] = {
      "Invalid", "Stance", "Locomotion",   "Turn",         "Jump",       "Stop",
      "HoldKey", "Aim",    "MagicGesture", "Posture",      "StateEmote", "QuickEmote",
      "UiPanel", "Action", "AttackHigh",   "AttackMedium", "AttackLow",  "Misc",
  };
  for (std::size_t value = 0; value < std::size(names); ++value) {
    EXPECT_EQ(debug_name(static_cast<MotionCommandClass>(value)), names[value]);
  }
  EXPECT_EQ(debug_name(static_cast<MotionCommandClass>(18)), "<invalid MotionCommandClass>");
}

// Each case pins one rule. Zero is Invalid. Top bytes 0x20 and 0x90 decide by themselves, even for
// identifiers with no row. The Magic prefix gives MagicGesture only under 0x40. Under 0x10 an
// attack class needs both a swing word and a height word in the name, so SpinAttack and
// BackhandHigh stay Action.
TEST(MotionCommandClass, RulesInOrder) {
  struct Case {
    std::uint32_t value;
    std::string_view expected;
    const char* why;
  };
  const Case cases[] = {
      {0x00000000, "Invalid", "zero is Invalid before any lookup"},
      {0xDEADBEEF, "Misc", "unknown identifier, unlisted top byte"},
      {0x2500003B, "Jump", "Jump itself"},
      {0x25000000, "Misc", "only 0x2500003B is Jump"},
      {0x2000003A, "Stop", "StopTurning"},
      {0x20000000, "Stop", "any identifier under top byte 0x20"},
      {0x4000001E, "Aim", "Aim prefix"},
      {0x4000002A, "Aim", "AimLow90, the last Aim row"},
      {0x4000002B, "MagicGesture", "Magic prefix under top byte 0x40"},
      {0x40000039, "MagicGesture", "MagicPray"},
      {0x80000049, "Stance", "Magic prefix counts only under top byte 0x40"},
      {0x1000006F, "Action", "MagicPowerUp01: Magic prefix under 0x10"},
      {0x8000003D, "Stance", "NonCombat"},
      {0x85000001, "HoldKey", "HoldRun"},
      {0x90000000, "UiPanel", "top byte 0x90, not in the table"},
      {0x090000B8, "Misc", "OptionsPanel: top byte 0x09 is not 0x90"},
      {0x13000119, "QuickEmote", "WarmHands"},
      {0x45000005, "Locomotion", "WalkForward"},
      {0x44000007, "Locomotion", "RunForward"},
      {0x40000000, "Locomotion", "unknown under 0x40"},
      {0x41000003, "Posture", "Ready"},
      {0x430000EA, "StateEmote", "ShakeFistState"},
      {0x6500000D, "Turn", "TurnRight"},
      {0x0D0000B2, "Misc", "HighAttack: attack rules only under 0x10"},
      {0x420000F9, "Misc", "ATOYOT"},
      {0x10000000, "Action", "unknown under 0x10"},
      {0x1000004A, "Action", "Hop: no swing word"},
      {0x1000005E, "Action", "BackhandHigh: height word, no swing word"},
      {0x1000006E, "Action", "SpinAttack: swing word, no height word"},
      {0x10000185, "Action", "OffhandKick: swing word, no height word"},
      {0x10000186, "AttackHigh", "AttackHigh4"},
      {0x10000187, "AttackMedium", "AttackMed4"},
      {0x10000188, "AttackLow", "AttackLow4"},
      {0x10000058, "AttackMedium", "ThrustMed"},
      {0x1000011F, "AttackLow", "DoubleSlashLow"},
      {0x10000121, "AttackHigh", "DoubleSlashHigh"},
      {0x10000192, "AttackHigh", "PunchSlowHigh"},
      {0x1000017A, "AttackMedium", "OffhandDoubleSlashMed"},
  };
  for (const Case& c : cases) {
    // The class is compared through debug_name so a failure prints a readable class, the
    // identifier in hex and the reason.
    EXPECT_EQ(debug_name(motion_command_class(c.value)), c.expected)
        << std::hex << "0x" << c.value << ": " << c.why;
  }
}

}  // namespace
}  // namespace common::motion_command_names
