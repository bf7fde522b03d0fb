/*
 * Implements fuzz_check: a holding property returns at once, while a broken one prints file, line
 * and property text to standard error, then aborts.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.hpp"

namespace wrenfallow::dat::fuzz {

void fuzz_check(bool holds, std::string_view property, std::source_location where) {
  if (holds) return;
  (void)std::fprintf(stderr, "%s:%u: property broken: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(property.size()),
               property.data());
  std::abort();
}

}  // namespace wrenfallow::dat::fuzz
