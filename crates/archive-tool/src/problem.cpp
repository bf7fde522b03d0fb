/*
 * Gives each problem kind the fixed word that check prints first on each of its output lines.
 */
#include "problem.hpp"

namespace archive_tool {

std::string_view problem_name(ProblemKind kind) noexcept {
  switch (kind) {
    case ProblemKind::Directory: return "directory";
    case ProblemKind::Read: return "read";
    case ProblemKind::CrossLinked: return "cross-linked";
    case ProblemKind::Decompress: return "decompress";
    case ProblemKind::Record: return "record";
  }
  // A value outside the enumerators falls back to "read".
  return "read";
}

}  // namespace archive_tool
