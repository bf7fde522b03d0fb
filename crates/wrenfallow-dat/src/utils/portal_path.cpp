#include "wrenfallow/dat/utils/portal_path.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <system_error>

#include "../text/decoders.hpp"

#ifndef WRENFALLOW_DAT_SOURCE_DIR
#error "WRENFALLOW_DAT_SOURCE_DIR must name the library's source directory"
#endif

namespace wrenfallow::dat {
namespace {

// A value that is not valid UTF-8 is treated as if the variable were unset.
// The decoder copies valid UTF-8 unchanged and puts U+FFFD in place of every
// malformed part, which always changes the bytes; so the text is valid
// exactly when decoding gives it back.
bool is_valid_utf8(std::string_view text) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  return text_detail::decode_utf8(bytes) == text;
}

// Follows symbolic links; a missing file, a dangling link and a refused
// lookup all count as "nothing there".
bool something_exists_at(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

std::optional<std::string_view> read_configured_path() {
  const char* value = std::getenv(PORTAL_DAT_ENV_VAR);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::optional<std::filesystem::path> find_portal_dat(
    std::optional<std::string_view> configured, const std::filesystem::path& library_source_dir) {
  if (configured && is_valid_utf8(*configured)) {
    std::filesystem::path path(*configured);
    if (something_exists_at(path)) return path;
  }
  // Joined component by component and deliberately not normalised: the
  // result names the location the way it was derived.
  std::filesystem::path repo_dats = library_source_dir / ".." / ".." / "dats" / "portal.dat";
  if (something_exists_at(repo_dats)) return repo_dats;
  return std::nullopt;
}

std::optional<std::filesystem::path> get_portal_dat_path() {
  return find_portal_dat(read_configured_path(), std::filesystem::path(WRENFALLOW_DAT_SOURCE_DIR));
}

}  // namespace wrenfallow::dat
