/*
 * Names and classifies 32-bit motion command identifiers. motion_command_name binary-searches
 * MOTION_COMMAND_NAMES, which must stay strictly sorted by id. motion_command_class applies fixed
 * rules in order: first a few exact values and the 0x20 byte, then the name prefixes "Aim" and
 * "Magic", then a switch on the identifier's top byte, where only byte 0x10 reads the name for
 * swing and height words. debug_name spells each class for output. The tests check the table's
 * order and pin the lookups and classes of known identifiers.
 */
#include "common/motion_command_names.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "case_runner/assert.hpp"

namespace common::motion_command_names {
namespace {

// The top eight bits, which pick the class when no earlier rule did; 0x45000005 gives 0x45 and
// 0x8000003D gives 0x80, since shifting an unsigned value brings in zeros.
constexpr std::uint32_t top_byte(std::uint32_t value) { return value >> 24; }

// Case-sensitive search anywhere in the text, so "SlashMed" contains "Med", "OffhandKick" contains
// "Kick", and "Medium" would match "Med" too; an empty word is found in any text.
bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// Under top byte 0x10 a swing (a name with an attack word) is graded by the
// height word in its name; everything else there is a plain action.
MotionCommandClass classify_action(std::optional<std::string_view> name) {
  // With no name there is no word to test, so an unnamed identifier under top byte 0x10, such as
  // 0x10000001, is a plain action.
  if (!name) return MotionCommandClass::Action;
  // A swing word anywhere in the name counts, so prefixed names such as "OffhandPunchFastHigh" and
  // "DoubleSlashLow" are swings; "SpinAttack" and "SpecialAttack1" are swings too but carry no
  // height word.
  const bool is_swing_root = contains(*name, "Attack") || contains(*name, "Slash") ||
                             contains(*name, "Thrust") || contains(*name, "Punch") ||
                             contains(*name, "Kick");
  // Height words alone do not grade a name: 0x1000005E "BackhandHigh" has no swing word and stays
  // an action.
  if (!is_swing_root) return MotionCommandClass::Action;
  // High is tested before Med and Low, so a name with several height words is graded by this
  // order, not by where the words sit; 0x10000121 "DoubleSlashHigh" is AttackHigh and 0x1000005C
  // "SlashMed" is AttackMedium.
  if (contains(*name, "High")) return MotionCommandClass::AttackHigh;
  if (contains(*name, "Med")) return MotionCommandClass::AttackMedium;
  if (contains(*name, "Low")) return MotionCommandClass::AttackLow;
  // A swing with no height word ends here, as 0x10000185 "OffhandKick" and 0x1000006E "SpinAttack"
  // do.
  return MotionCommandClass::Action;
}

// Reached only after the zero, Jump, 0x20 and name-prefix rules; byte 0x10 is the one case that
// reads the name, and every byte not listed falls to Misc.
MotionCommandClass classify_by_top_byte(std::uint32_t top, std::optional<std::string_view> name) {
  switch (top) {
    // Every 0x80 identifier is a stance, 0x80000049 "Magic" included, since the MagicGesture rule
    // wants top byte 0x40.
    case 0x80:
      return MotionCommandClass::Stance;
    // Byte 0x85 holds 0x85000001 "HoldRun" and 0x85000002 "HoldSidestep".
    case 0x85:
      return MotionCommandClass::HoldKey;
    // 0x90, not 0x09: the UI commands of the table (top byte 0x09) are Misc.
    case 0x90:
      return MotionCommandClass::UiPanel;
    // Byte 0x10 mixes swings with other actions such as 0x1000011E "LogOut", so only here does the
    // name decide the class.
    case 0x10:
      return classify_action(name);
    // Byte 0x13 is QuickEmote whatever the name: 0x1300004C "Cheer" and 0x13000092 "Kneel" alike.
    case 0x13:
      return MotionCommandClass::QuickEmote;
    // Three bytes share Locomotion: 0x44000007 "RunForward", 0x45000005 "WalkForward", and each
    // 0x40 identifier that the Aim and Magic rules left, such as 0x4000000C "Off" or 0x400000D3
    // "CastSpell".
    case 0x40:
    case 0x44:
    case 0x45:
      return MotionCommandClass::Locomotion;
    // Byte 0x41 holds 0x41000003 "Ready", "Crouch", "Sitting" and "Sleeping".
    case 0x41:
      return MotionCommandClass::Posture;
    // Byte 0x43 holds the names ending in "State"; byte 0x42, whose one row is 0x420000F9, is not
    // listed and so is Misc.
    case 0x43:
      return MotionCommandClass::StateEmote;
    // Byte 0x65 covers side steps as well as turns: 0x6500000F "SideStepRight" is Turn.
    case 0x65:
      return MotionCommandClass::Turn;
    // Unlisted bytes land here whatever the name: 0x09000170 "IssueSlashCommand" is Misc despite
    // its "Slash", and so are the 0x08, 0x0C and 0x0D rows, 0x0D0000B2 "HighAttack" among them.
    default:
      return MotionCommandClass::Misc;
  }
}

}  // namespace

// Spells each enumerator exactly as declared; an out-of-range value, such as a cast can make,
// matches no case and gets the fallback text after the switch.
std::string_view debug_name(MotionCommandClass value) noexcept {
  switch (value) {
    case MotionCommandClass::Invalid:
      return "Invalid";
    case MotionCommandClass::Stance:
      return "Stance";
    case MotionCommandClass::Locomotion:
      return "Locomotion";
    case MotionCommandClass::Turn:
      return "Turn";
    // Jump and Stop come only from the exact-value and 0x20 rules of motion_command_class, never
    // from the top-byte switch.
    case MotionCommandClass::Jump:
      return "Jump";
    case MotionCommandClass::Stop:
      return "Stop";
    case MotionCommandClass::HoldKey:
      return "HoldKey";
    // Aim and MagicGesture come only from the name-prefix rules.
    case MotionCommandClass::Aim:
      return "Aim";
    case MotionCommandClass::MagicGesture:
      return "MagicGesture";
    case MotionCommandClass::Posture:
      return "Posture";
    case MotionCommandClass::StateEmote:
      return "StateEmote";
    case MotionCommandClass::QuickEmote:
      return "QuickEmote";
    case MotionCommandClass::UiPanel:
      return "UiPanel";
    case MotionCommandClass::Action:
      return "Action";
    // The three attack grades come only from 0x10 names that hold both a swing word and a height
    // word.
    case MotionCommandClass::AttackHigh:
      return "AttackHigh";
    case MotionCommandClass::AttackMedium:
      return "AttackMedium";
    case MotionCommandClass::AttackLow:
      return "AttackLow";
    case MotionCommandClass::Misc:
      return "Misc";
  }
  return "<invalid MotionCommandClass>";
}

// Binary search with lower_bound, projecting each row to its id so that only ids are compared; it
// finds rows reliably only while the table stays strictly sorted, which the first test checks.
std::optional<std::string_view> motion_command_name(std::uint32_t value) noexcept {
  const auto* const row =
      std::ranges::lower_bound(MOTION_COMMAND_NAMES, value, {}, &MotionCommandName::id);
  // lower_bound gives the first row whose id is not below value, or the end; an absent id gives
  // either the end, as 0xDEADBEEF does by being above every row, or a row with a larger id, so
  // both cases need the check.
  if (row == MOTION_COMMAND_NAMES.end() || row->id != value) return std::nullopt;
  // The returned view points into the table's constant strings, so it never dangles.
  return row->name;
}

// The first rule that applies decides.
MotionCommandClass motion_command_class(std::uint32_t value) noexcept {
  // Zero is Invalid before any lookup, even though the table also has a row for it.
  if (value == 0) return MotionCommandClass::Invalid;
  // Looked up once and reused by the prefix rules and, through the top-byte switch, by the swing
  // rules; an unnamed identifier skips the prefix rules.
  const std::optional<std::string_view> name = motion_command_name(value);
  // Only 0x2500003B is Jump; any other 0x25 identifier gets no exact match, its byte is not in the
  // switch, and it ends as Misc.
  if (value == 0x2500003B) return MotionCommandClass::Jump;
  const std::uint32_t top = top_byte(value);
  // Every identifier with top byte 0x20 is Stop, named or not; 0x2000003A "StopTurning" is one.
  if (value == 0x2000003A || top == 0x20) return MotionCommandClass::Stop;
  if (name) {
    // The Aim prefix wins under any top byte, so 0x4000001E "AimLevel" is Aim rather than the
    // Locomotion its byte 0x40 would give.
    if (name->starts_with("Aim")) return MotionCommandClass::Aim;
    // "Magic" names under other top bytes (the Magic stance, the power-ups)
    // fall through to the top-byte rules.
    if (name->starts_with("Magic") && top == 0x40) return MotionCommandClass::MagicGesture;
  }
  // What is left goes by top byte; the name is passed along only for the 0x10 swing grading.
  return classify_by_top_byte(top, name);
}

// Checks each adjacent pair with a strict less-than, so a repeated id fails as well as a
// descending one; the message names both ids in eight hex digits and both names.
void assert_strictly_sorted(std::span<const MotionCommandName> rows) {
  // Writing i + 1 < size keeps an empty span from wrapping the unsigned size - 1 to a huge bound;
  // zero or one row checks nothing.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const MotionCommandName& row = rows[i];
    const MotionCommandName& next = rows[i + 1];
    case_runner::assert_true(row.id < next.id, [&] {
      return fmt::format("table not strictly sorted: 0x{:08X} ({}) >= 0x{:08X} ({})", row.id,
                         row.name, next.id, next.name);
    });
  }
}

namespace tests {

// An unsorted table could make motion_command_name miss rows it holds without any error, so the
// order is a test of its own.
void table_is_strictly_sorted_for_binary_search() { assert_strictly_sorted(MOTION_COMMAND_NAMES); }

// One named identifier from each of several top bytes, plus 0xDEADBEEF, which no row has and which
// must give an empty optional.
void lookup_known_commands() {
  using Name = std::optional<std::string_view>;
  case_runner::assert_eq(motion_command_name(0x8000003D), Name("NonCombat"));
  case_runner::assert_eq(motion_command_name(0x4000000C), Name("Off"));
  case_runner::assert_eq(motion_command_name(0x45000005), Name("WalkForward"));
  case_runner::assert_eq(motion_command_name(0x44000007), Name("RunForward"));
  case_runner::assert_eq(motion_command_name(0x6500000D), Name("TurnRight"));
  case_runner::assert_eq(motion_command_name(0x2500003B), Name("Jump"));
  case_runner::assert_eq(motion_command_name(0x10000186), Name("AttackHigh4"));
  // 0xDEADBEEF is above the last id, 0x85000002, so the search reaches the end of the table.
  case_runner::assert_eq(motion_command_name(0xDEADBEEF), Name());
}

// Walks the rule order: exact values, name prefixes under byte 0x40, then swing grading under 0x10
// with the swing word at the front, in the middle, and without a height.
void classify_known_commands() {
  using enum MotionCommandClass;
  case_runner::assert_eq(motion_command_class(0x8000003D), Stance);
  case_runner::assert_eq(motion_command_class(0x45000005), Locomotion);
  case_runner::assert_eq(motion_command_class(0x6500000D), Turn);
  // 0x2500003B is Jump by exact value, before its top byte is looked at.
  case_runner::assert_eq(motion_command_class(0x2500003B), Jump);
  // 0x4000001E "AimLevel" and 0x4000002B "MagicBlast" have byte 0x40, which alone would give
  // Locomotion; the prefix rules take them first.
  case_runner::assert_eq(motion_command_class(0x4000001E), Aim);
  case_runner::assert_eq(motion_command_class(0x4000002B), MagicGesture);
  case_runner::assert_eq(motion_command_class(0x10000186), AttackHigh);
  case_runner::assert_eq(motion_command_class(0x10000187), AttackMedium);
  case_runner::assert_eq(motion_command_class(0x10000188), AttackLow);
  // 0x1000011F "DoubleSlashLow": the swing word need not open the name.
  case_runner::assert_eq(motion_command_class(0x1000011F), AttackLow);
  case_runner::assert_eq(motion_command_class(0x10000121), AttackHigh);
  // 0x10000185 "OffhandKick" has a swing word but no height word, so it is Action.
  case_runner::assert_eq(motion_command_class(0x10000185), Action);
}

}  // namespace tests

// Sorted by identifier; the lookup's binary search depends on it.
constexpr std::array<MotionCommandName, MOTION_COMMAND_COUNT> MOTION_COMMAND_NAMES = {{
    {0x00000000u, "Invalid"},
    {0x080000A2u, "Cancel"},
    {0x080000A9u, "CreateShortcutToSelected"},
    {0x080000B5u, "EnterChat"},
    {0x080000B6u, "ToggleChat"},
    {0x080000B7u, "SavePosition"},
    {0x090000A3u, "UseSelected"},
    {0x090000A4u, "AutosortSelected"},
    {0x090000A5u, "DropSelected"},
    {0x090000A6u, "GiveSelected"},
    {0x090000A7u, "SplitSelected"},
    {0x090000A8u, "ExamineSelected"},
    {0x090000AAu, "PreviousCompassItem"},
    {0x090000ABu, "NextCompassItem"},
    {0x090000ACu, "ClosestCompassItem"},
    {0x090000ADu, "PreviousSelection"},
    {0x090000AEu, "LastAttacker"},
    {0x090000AFu, "PreviousFellow"},
    {0x090000B0u, "NextFellow"},
    {0x090000B1u, "ToggleCombat"},
    {0x090000B8u, "OptionsPanel"},
    {0x090000B9u, "ResetView"},
    {0x090000C0u, "FloorView"},
    {0x090000C2u, "PreviousItem"},
    {0x090000C3u, "NextItem"},
    {0x090000C4u, "ClosestItem"},
    {0x090000C6u, "MapView"},
    {0x090000C7u, "AutoRun"},
    {0x090000C8u, "DecreasePowerSetting"},
    {0x090000C9u, "IncreasePowerSetting"},
    {0x090000D5u, "FirstPersonView"},
    {0x090000D6u, "AllegiancePanel"},
    {0x090000D7u, "FellowshipPanel"},
    {0x090000D8u, "SpellbookPanel"},
    {0x090000D9u, "SpellComponentsPanel"},
    {0x090000DAu, "HousePanel"},
    {0x090000DBu, "AttributesPanel"},
    {0x090000DCu, "SkillsPanel"},
    {0x090000DDu, "MapPanel"},
    {0x090000DEu, "InventoryPanel"},
    {0x090000E7u, "CaptureScreenshotToFile"},
    {0x090000FEu, "AutoCreateShortcuts"},
    {0x090000FFu, "AutoRepeatAttacks"},
    {0x09000100u, "AutoTarget"},
    {0x09000101u, "AdvancedCombatInterface"},
    {0x09000102u, "IgnoreAllegianceRequests"},
    {0x09000103u, "IgnoreFellowshipRequests"},
    {0x09000104u, "InvertMouseLook"},
    {0x09000105u, "LetPlayersGiveYouItems"},
    {0x09000106u, "AutoTrackCombatTargets"},
    {0x09000107u, "DisplayTooltips"},
    {0x09000108u, "AttemptToDeceivePlayers"},
    {0x09000109u, "RunAsDefaultMovement"},
    {0x0900010Au, "StayInChatModeAfterSend"},
    {0x0900010Bu, "RightClickToMouseLook"},
    {0x0900010Cu, "VividTargetIndicator"},
    {0x0900010Du, "SelectSelf"},
    {0x09000110u, "PreviousMonster"},
    {0x09000111u, "ClosestMonster"},
    {0x09000112u, "NextPlayer"},
    {0x09000113u, "PreviousPlayer"},
    {0x09000114u, "ClosestPlayer"},
    {0x0900011Du, "TradePanel"},
    {0x09000154u, "CharacterOptionsPanel"},
    {0x09000155u, "SoundAndGraphicsPanel"},
    {0x09000156u, "HelpfulSpellsPanel"},
    {0x09000157u, "HarmfulSpellsPanel"},
    {0x09000158u, "CharacterInformationPanel"},
    {0x09000159u, "LinkStatusPanel"},
    {0x0900015Au, "VitaePanel"},
    {0x0900015Bu, "ShareFellowshipXP"},
    {0x0900015Cu, "ShareFellowshipLoot"},
    {0x0900015Du, "AcceptCorpseLooting"},
    {0x0900015Eu, "IgnoreTradeRequests"},
    {0x0900015Fu, "DisableWeather"},
    {0x09000160u, "DisableHouseEffect"},
    {0x09000161u, "SideBySideVitals"},
    {0x09000162u, "ShowRadarCoordinates"},
    {0x09000163u, "ShowSpellDurations"},
    {0x09000164u, "MuteOnLosingFocus"},
    {0x09000168u, "AllegianceChat"},
    {0x09000169u, "AutomaticallyAcceptFellowshipRequests"},
    {0x0900016Au, "Reply"},
    {0x0900016Bu, "MonarchReply"},
    {0x0900016Cu, "PatronReply"},
    {0x0900016Du, "ToggleCraftingChanceOfSuccessDialog"},
    {0x0900016Eu, "UseClosestUnopenedCorpse"},
    {0x0900016Fu, "UseNextUnopenedCorpse"},
    {0x09000170u, "IssueSlashCommand"},
    {0x0C0000C1u, "MouseLook"},
    {0x0D0000B2u, "HighAttack"},
    {0x0D0000B3u, "MediumAttack"},
    {0x0D0000B4u, "LowAttack"},
    {0x0D0000BAu, "CameraLeftRotate"},
    {0x0D0000BBu, "CameraRightRotate"},
    {0x0D0000BCu, "CameraRaise"},
    {0x0D0000BDu, "CameraLower"},
    {0x0D0000BEu, "CameraCloser"},
    {0x0D0000BFu, "CameraFarther"},
    {0x0D0000C5u, "ShiftView"},
    {0x1000004Au, "Hop"},
    {0x1000004Bu, "Jumpup"},
    {0x1000004Du, "ChestBeat"},
    {0x1000004Eu, "TippedLeft"},
    {0x1000004Fu, "TippedRight"},
    {0x10000050u, "FallDown"},
    {0x10000051u, "Twitch1"},
    {0x10000052u, "Twitch2"},
    {0x10000053u, "Twitch3"},
    {0x10000054u, "Twitch4"},
    {0x10000055u, "StaggerBackward"},
    {0x10000056u, "StaggerForward"},
    {0x10000057u, "Sanctuary"},
    {0x10000058u, "ThrustMed"},
    {0x10000059u, "ThrustLow"},
    {0x1000005Au, "ThrustHigh"},
    {0x1000005Bu, "SlashHigh"},
    {0x1000005Cu, "SlashMed"},
    {0x1000005Du, "SlashLow"},
    {0x1000005Eu, "BackhandHigh"},
    {0x1000005Fu, "BackhandMed"},
    {0x10000060u, "BackhandLow"},
    {0x10000061u, "Shoot"},
    {0x10000062u, "AttackHigh1"},
    {0x10000063u, "AttackMed1"},
    {0x10000064u, "AttackLow1"},
    {0x10000065u, "AttackHigh2"},
    {0x10000066u, "AttackMed2"},
    {0x10000067u, "AttackLow2"},
    {0x10000068u, "AttackHigh3"},
    {0x10000069u, "AttackMed3"},
    {0x1000006Au, "AttackLow3"},
    {0x1000006Bu, "HeadThrow"},
    {0x1000006Cu, "FistSlam"},
    {0x1000006Du, "BreatheFlame"},
    {0x1000006Eu, "SpinAttack"},
    {0x1000006Fu, "MagicPowerUp01"},
    {0x10000070u, "MagicPowerUp02"},
    {0x10000071u, "MagicPowerUp03"},
    {0x10000072u, "MagicPowerUp04"},
    {0x10000073u, "MagicPowerUp05"},
    {0x10000074u, "MagicPowerUp06"},
    {0x10000075u, "MagicPowerUp07"},
    {0x10000076u, "MagicPowerUp08"},
    {0x10000077u, "MagicPowerUp09"},
    {0x10000078u, "MagicPowerUp10"},
    {0x1000009Cu, "EnterGame"},
    {0x1000009Du, "ExitGame"},
    {0x1000009Eu, "OnCreation"},
    {0x1000009Fu, "OnDestruction"},
    {0x100000A0u, "EnterPortal"},
    {0x100000A1u, "ExitPortal"},
    {0x100000CDu, "SpecialAttack1"},
    {0x100000CEu, "SpecialAttack2"},
    {0x100000CFu, "SpecialAttack3"},
    {0x100000D0u, "MissileAttack1"},
    {0x100000D1u, "MissileAttack2"},
    {0x100000D2u, "MissileAttack3"},
    {0x100000E2u, "Blink"},
    {0x100000E3u, "Bite"},
    {0x1000010Eu, "SkillHealSelf"},
    {0x1000010Fu, "SkillHealOther"},
    {0x1000011Eu, "LogOut"},
    {0x1000011Fu, "DoubleSlashLow"},
    {0x10000120u, "DoubleSlashMed"},
    {0x10000121u, "DoubleSlashHigh"},
    {0x10000122u, "TripleSlashLow"},
    {0x10000123u, "TripleSlashMed"},
    {0x10000124u, "TripleSlashHigh"},
    {0x10000125u, "DoubleThrustLow"},
    {0x10000126u, "DoubleThrustMed"},
    {0x10000127u, "DoubleThrustHigh"},
    {0x10000128u, "TripleThrustLow"},
    {0x10000129u, "TripleThrustMed"},
    {0x1000012Au, "TripleThrustHigh"},
    {0x1000012Bu, "MagicPowerUp01Purple"},
    {0x1000012Cu, "MagicPowerUp02Purple"},
    {0x1000012Du, "MagicPowerUp03Purple"},
    {0x1000012Eu, "MagicPowerUp04Purple"},
    {0x1000012Fu, "MagicPowerUp05Purple"},
    {0x10000130u, "MagicPowerUp06Purple"},
    {0x10000131u, "MagicPowerUp07Purple"},
    {0x10000132u, "MagicPowerUp08Purple"},
    {0x10000133u, "MagicPowerUp09Purple"},
    {0x10000134u, "MagicPowerUp10Purple"},
    {0x1000013Au, "HouseRecall"},
    {0x10000153u, "LifestoneRecall"},
    {0x10000165u, "Fishing"},
    {0x10000166u, "MarketplaceRecall"},
    {0x10000167u, "EnterPKLite"},
    {0x10000171u, "AllegianceHometownRecall"},
    {0x10000172u, "PKArenaRecall"},
    {0x10000173u, "OffhandSlashHigh"},
    {0x10000174u, "OffhandSlashMed"},
    {0x10000175u, "OffhandSlashLow"},
    {0x10000176u, "OffhandThrustHigh"},
    {0x10000177u, "OffhandThrustMed"},
    {0x10000178u, "OffhandThrustLow"},
    {0x10000179u, "OffhandDoubleSlashLow"},
    {0x1000017Au, "OffhandDoubleSlashMed"},
    {0x1000017Bu, "OffhandDoubleSlashHigh"},
    {0x1000017Cu, "OffhandTripleSlashLow"},
    {0x1000017Du, "OffhandTripleSlashMed"},
    {0x1000017Eu, "OffhandTripleSlashHigh"},
    {0x1000017Fu, "OffhandDoubleThrustLow"},
    {0x10000180u, "OffhandDoubleThrustMed"},
    {0x10000181u, "OffhandDoubleThrustHigh"},
    {0x10000182u, "OffhandTripleThrustLow"},
    {0x10000183u, "OffhandTripleThrustMed"},
    {0x10000184u, "OffhandTripleThrustHigh"},
    {0x10000185u, "OffhandKick"},
    {0x10000186u, "AttackHigh4"},
    {0x10000187u, "AttackMed4"},
    {0x10000188u, "AttackLow4"},
    {0x10000189u, "AttackHigh5"},
    {0x1000018Au, "AttackMed5"},
    {0x1000018Bu, "AttackLow5"},
    {0x1000018Cu, "AttackHigh6"},
    {0x1000018Du, "AttackMed6"},
    {0x1000018Eu, "AttackLow6"},
    {0x1000018Fu, "PunchFastHigh"},
    {0x10000190u, "PunchFastMed"},
    {0x10000191u, "PunchFastLow"},
    {0x10000192u, "PunchSlowHigh"},
    {0x10000193u, "PunchSlowMed"},
    {0x10000194u, "PunchSlowLow"},
    {0x10000195u, "OffhandPunchFastHigh"},
    {0x10000196u, "OffhandPunchFastMed"},
    {0x10000197u, "OffhandPunchFastLow"},
    {0x10000198u, "OffhandPunchSlowHigh"},
    {0x10000199u, "OffhandPunchSlowMed"},
    {0x1000019Au, "OffhandPunchSlowLow"},
    {0x1000019Bu, "WoahDuplicate2"},
    {0x1200009Bu, "YMCA"},
    {0x120000D4u, "Flatulence"},
    {0x120000DFu, "Demonet"},
    {0x1300004Cu, "Cheer"},
    {0x13000079u, "ShakeFist"},
    {0x1300007Au, "Beckon"},
    {0x1300007Bu, "BeSeeingYou"},
    {0x1300007Cu, "BlowKiss"},
    {0x1300007Du, "BowDeep"},
    {0x1300007Eu, "ClapHands"},
    {0x1300007Fu, "Cry"},
    {0x13000080u, "Laugh"},
    {0x13000081u, "MimeEat"},
    {0x13000082u, "MimeDrink"},
    {0x13000083u, "Nod"},
    {0x13000084u, "Point"},
    {0x13000085u, "ShakeHead"},
    {0x13000086u, "Shrug"},
    {0x13000087u, "Wave"},
    {0x13000088u, "Akimbo"},
    {0x13000089u, "HeartyLaugh"},
    {0x1300008Au, "Salute"},
    {0x1300008Bu, "ScratchHead"},
    {0x1300008Cu, "SmackHead"},
    {0x1300008Du, "TapFoot"},
    {0x1300008Eu, "WaveHigh"},
    {0x1300008Fu, "WaveLow"},
    {0x13000090u, "YawnStretch"},
    {0x13000091u, "Cringe"},
    {0x13000092u, "Kneel"},
    {0x13000093u, "Plead"},
    {0x13000094u, "Shiver"},
    {0x13000095u, "Shoo"},
    {0x13000096u, "Slouch"},
    {0x13000097u, "Spit"},
    {0x13000098u, "Surrender"},
    {0x13000099u, "Woah"},
    {0x1300009Au, "Winded"},
    {0x130000CAu, "Pray"},
    {0x130000CBu, "Mock"},
    {0x130000CCu, "Teapot"},
    {0x13000119u, "WarmHands"},
    {0x13000135u, "Helper"},
    {0x1300014Au, "NudgeLeft"},
    {0x1300014Bu, "NudgeRight"},
    {0x1300014Cu, "PointLeft"},
    {0x1300014Du, "PointRight"},
    {0x1300014Eu, "PointDown"},
    {0x1300014Fu, "Knock"},
    {0x13000150u, "ScanHorizon"},
    {0x13000151u, "DrudgeDance"},
    {0x13000152u, "HaveASeat"},
    {0x2000003Au, "StopTurning"},
    {0x2500003Bu, "Jump"},
    {0x40000004u, "Stop"},
    {0x40000008u, "Fallen"},
    {0x40000009u, "Interpolating"},
    {0x4000000Au, "Hover"},
    {0x4000000Bu, "On"},
    {0x4000000Cu, "Off"},
    {0x40000011u, "Dead"},
    {0x40000015u, "Falling"},
    {0x40000016u, "Reload"},
    {0x40000017u, "Unload"},
    {0x40000018u, "Pickup"},
    {0x40000019u, "StoreInBackpack"},
    {0x4000001Au, "Eat"},
    {0x4000001Bu, "Drink"},
    {0x4000001Cu, "Reading"},
    {0x4000001Du, "JumpCharging"},
    {0x4000001Eu, "AimLevel"},
    {0x4000001Fu, "AimHigh15"},
    {0x40000020u, "AimHigh30"},
    {0x40000021u, "AimHigh45"},
    {0x40000022u, "AimHigh60"},
    {0x40000023u, "AimHigh75"},
    {0x40000024u, "AimHigh90"},
    {0x40000025u, "AimLow15"},
    {0x40000026u, "AimLow30"},
    {0x40000027u, "AimLow45"},
    {0x40000028u, "AimLow60"},
    {0x40000029u, "AimLow75"},
    {0x4000002Au, "AimLow90"},
    {0x4000002Bu, "MagicBlast"},
    {0x4000002Cu, "MagicSelfHead"},
    {0x4000002Du, "MagicSelfHeart"},
    {0x4000002Eu, "MagicBonus"},
    {0x4000002Fu, "MagicClap"},
    {0x40000030u, "MagicHarm"},
    {0x40000031u, "MagicHeal"},
    {0x40000032u, "MagicThrowMissile"},
    {0x40000033u, "MagicRecoilMissile"},
    {0x40000034u, "MagicPenalty"},
    {0x40000035u, "MagicTransfer"},
    {0x40000036u, "MagicVision"},
    {0x40000037u, "MagicEnchantItem"},
    {0x40000038u, "MagicPortal"},
    {0x40000039u, "MagicPray"},
    {0x400000D3u, "CastSpell"},
    {0x400000E0u, "UseMagicStaff"},
    {0x400000E1u, "UseMagicWand"},
    {0x400000E4u, "TwitchSubstate1"},
    {0x400000E5u, "TwitchSubstate2"},
    {0x400000E6u, "TwitchSubstate3"},
    {0x40000136u, "Pickup5"},
    {0x40000137u, "Pickup10"},
    {0x40000138u, "Pickup15"},
    {0x40000139u, "Pickup20"},
    {0x41000003u, "Ready"},
    {0x41000012u, "Crouch"},
    {0x41000013u, "Sitting"},
    {0x41000014u, "Sleeping"},
    {0x420000F9u, "ATOYOT"},
    {0x430000EAu, "ShakeFistState"},
    {0x430000EBu, "PrayState"},
    {0x430000ECu, "BowDeepState"},
    {0x430000EDu, "ClapHandsState"},
    {0x430000EEu, "CrossArmsState"},
    {0x430000EFu, "ShiverState"},
    {0x430000F0u, "PointState"},
    {0x430000F1u, "WaveState"},
    {0x430000F2u, "AkimboState"},
    {0x430000F3u, "SaluteState"},
    {0x430000F4u, "ScratchHeadState"},
    {0x430000F5u, "TapFootState"},
    {0x430000F6u, "LeanState"},
    {0x430000F7u, "KneelState"},
    {0x430000F8u, "PleadState"},
    {0x430000FAu, "SlouchState"},
    {0x430000FBu, "SurrenderState"},
    {0x430000FCu, "WoahState"},
    {0x430000FDu, "WindedState"},
    {0x43000118u, "SnowAngelState"},
    {0x4300011Au, "CurtseyState"},
    {0x4300011Bu, "AFKState"},
    {0x4300011Cu, "MeditateState"},
    {0x4300013Du, "SitState"},
    {0x4300013Eu, "SitCrossleggedState"},
    {0x4300013Fu, "SitBackState"},
    {0x43000140u, "PointLeftState"},
    {0x43000141u, "PointRightState"},
    {0x43000142u, "TalktotheHandState"},
    {0x43000143u, "PointDownState"},
    {0x43000144u, "DrudgeDanceState"},
    {0x43000145u, "PossumState"},
    {0x43000146u, "ReadState"},
    {0x43000147u, "ThinkerState"},
    {0x43000148u, "HaveASeatState"},
    {0x43000149u, "AtEaseState"},
    {0x44000007u, "RunForward"},
    {0x45000005u, "WalkForward"},
    {0x45000006u, "WalkBackwards"},
    {0x6500000Du, "TurnRight"},
    {0x6500000Eu, "TurnLeft"},
    {0x6500000Fu, "SideStepRight"},
    {0x65000010u, "SideStepLeft"},
    {0x8000003Cu, "HandCombat"},
    {0x8000003Du, "NonCombat"},
    {0x8000003Eu, "SwordCombat"},
    {0x8000003Fu, "BowCombat"},
    {0x80000040u, "SwordShieldCombat"},
    {0x80000041u, "CrossbowCombat"},
    {0x80000042u, "UnusedCombat"},
    {0x80000043u, "SlingCombat"},
    {0x80000044u, "TwoHandedSwordCombat"},
    {0x80000045u, "TwoHandedStaffCombat"},
    {0x80000046u, "DualWieldCombat"},
    {0x80000047u, "ThrownWeaponCombat"},
    {0x80000048u, "Graze"},
    {0x80000049u, "Magic"},
    {0x800000E8u, "BowNoAmmo"},
    {0x800000E9u, "CrossBowNoAmmo"},
    {0x8000013Bu, "AtlatlCombat"},
    {0x8000013Cu, "ThrownShieldCombat"},
    {0x85000001u, "HoldRun"},
    {0x85000002u, "HoldSidestep"},
}};

}  // namespace common::motion_command_names
