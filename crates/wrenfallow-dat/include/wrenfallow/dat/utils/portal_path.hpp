#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace wrenfallow::dat {

// Name of the environment variable that points at the portal archive.
inline constexpr char PORTAL_DAT_ENV_VAR[] = "WRENFALLOW_PORTAL_DAT";

// Where the portal archive ("portal.dat") is. First the path in the
// WRENFALLOW_PORTAL_DAT variable, exactly as written (a relative value stays
// relative), when the value is valid UTF-8 and something exists there; then
// "dats/portal.dat" two levels above the directory this library was built
// from, with the two ".." steps left in the path. Absent when neither exists.
// "Exists" follows symbolic links and counts any failure to get the file's
// status as not existing; whether it is a regular file is not checked.
// Never fails and prints nothing. Safe to call from any thread as long as no
// thread changes the environment at the same time.
std::optional<std::filesystem::path> get_portal_dat_path();

// The rule behind get_portal_dat_path with both inputs given: `configured` is
// the variable's raw value (std::nullopt when unset) and `library_source_dir`
// the directory the default location is found from. Touches the file system
// only to test for existence. Thread-safe.
std::optional<std::filesystem::path> find_portal_dat(
    std::optional<std::string_view> configured, const std::filesystem::path& library_source_dir);

}  // namespace wrenfallow::dat
