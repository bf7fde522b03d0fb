#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>
#include <wrenfallow/dat/file_type/dat_kind.hpp>

namespace archive_tool {

// Every member of DatFileType, in ascending order of its number.
std::span<const wrenfallow::dat::DatFileType> all_file_types() noexcept;

// The member whose library name ("DualDataIDMapper") equals `name` without
// regard to ASCII case; nullopt when none does.
std::optional<wrenfallow::dat::DatFileType> find_file_type(std::string_view name) noexcept;

// The library name of the type of `id` in an archive of `kind`. The text is
// a fixed name from the library, never anything read from the archive, so
// it is safe as a folder name.
std::string_view entry_type_name(std::uint32_t id, wrenfallow::dat::DatKind kind) noexcept;

}  // namespace archive_tool
