#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace common::motion_command_names {

// One row of the motion command table: a command identifier (top byte, then
// the command number in the low 16 bits) and the name the client gives it.
struct MotionCommandName {
  std::uint32_t id;
  std::string_view name;
};

inline constexpr std::size_t MOTION_COMMAND_COUNT = 409;

// Every known motion command, strictly ascending by identifier so that it can
// be binary-searched. Constant data: nothing is built at start-up.
extern const std::array<MotionCommandName, MOTION_COMMAND_COUNT> MOTION_COMMAND_NAMES;

// The kind of motion a command identifier stands for.
enum class MotionCommandClass : std::uint8_t {
  Invalid = 0,
  Stance = 1,
  Locomotion = 2,
  Turn = 3,
  Jump = 4,
  Stop = 5,
  HoldKey = 6,
  Aim = 7,
  MagicGesture = 8,
  Posture = 9,
  StateEmote = 10,
  QuickEmote = 11,
  UiPanel = 12,
  Action = 13,
  AttackHigh = 14,
  AttackMedium = 15,
  AttackLow = 16,
  Misc = 17,
};

// The enumerator's name ("AttackLow"), used when a check prints the value.
// A value outside the enumeration gives "<invalid MotionCommandClass>".
std::string_view debug_name(MotionCommandClass value) noexcept;

// The table's name for `value`, pointing into the constant table, or absent
// when no row has that identifier. Pure; safe from any thread.
std::optional<std::string_view> motion_command_name(std::uint32_t value) noexcept;

// The class of any 32-bit identifier, known or not: by the identifier itself
// for a few fixed commands, then by the name's prefix and the top byte, and
// for top byte 0x10 by the swing and height words in the name. Pure, never
// fails, allocates nothing; safe from any thread.
MotionCommandClass motion_command_class(std::uint32_t value) noexcept;

// Fails the running case at the first pair of neighbouring rows that is not
// strictly ascending, naming both rows.
void assert_strictly_sorted(std::span<const MotionCommandName> rows);

// The program's cases for this module.
namespace tests {
void table_is_strictly_sorted_for_binary_search();
void lookup_known_commands();
void classify_known_commands();
}  // namespace tests

}  // namespace common::motion_command_names
