#pragma once

#include <filesystem>
#include <optional>

namespace common {

// Where the portal archive is, exactly as the archive library locates it
// (the WRENFALLOW_PORTAL_DAT variable, then the source tree's dats/ folder),
// or absent when there is none. Never fails and prints nothing.
std::optional<std::filesystem::path> get_portal_dat_path();

}  // namespace common
