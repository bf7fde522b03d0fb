#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive_tool {

// The kinds of problem check reports.
enum class ProblemKind : std::uint8_t {
  Directory,    // the header or directory cannot be read
  Read,         // an entry's chain cannot be read
  CrossLinked,  // a block belongs to two chains, or twice to one
  Decompress,   // a compressed stream does not fit its stored bytes and declared length
  Record,       // a DualDidMapper entry is not a sound record of its own id
};

// The kind's name as output shows it: "directory", "read", "cross-linked",
// "decompress", "record".
std::string_view problem_name(ProblemKind kind) noexcept;

// One problem: its kind, the entry it concerns (none for the directory and
// for blocks that only directory nodes share), and a sentence for people.
struct Problem {
  ProblemKind kind = ProblemKind::Read;
  std::optional<std::uint32_t> id;
  std::string detail;
};

}  // namespace archive_tool
