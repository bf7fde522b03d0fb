#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive_tool {

// An inclusive range of entry ids; a single id is a range of one.
struct IdRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0xFFFF'FFFF;

  bool contains(std::uint32_t id) const noexcept { return low <= id && id <= high; }
};

// An id as a user writes it: "0x" and 1 to 8 hexadecimal digits (either
// case), or a decimal number that fits 32 bits. Anything else (a sign,
// spaces, "0X", nine hex digits, 4294967296) gives nullopt.
std::optional<std::uint32_t> parse_entry_id(std::string_view text);

// "LOW" or "LOW-HIGH", each an id as above, LOW not above HIGH; nullopt
// otherwise.
std::optional<IdRange> parse_id_range(std::string_view text);

// How every output shows an id: "0x" and 8 upper-case hex digits.
std::string format_entry_id(std::uint32_t id);

}  // namespace archive_tool
