/*
 * Hands tests the archive library's own portal archive lookup, unchanged.
 */
#include "common/mod.hpp"

#include "wrenfallow/dat/utils/portal_path.hpp"

namespace common {

std::optional<std::filesystem::path> get_portal_dat_path() {
  return wrenfallow::dat::get_portal_dat_path();
}

}  // namespace common
