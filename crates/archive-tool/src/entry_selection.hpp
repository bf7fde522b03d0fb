#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>
#include <wrenfallow/dat/lib.hpp>

#include "entry_id.hpp"

namespace archive_tool {

// Which entries a command works on: those of any of `types` (all types when
// empty) whose id lies in `ids` (all ids when unset).
struct EntrySelection {
  std::vector<wrenfallow::dat::DatFileType> types;
  std::optional<IdRange> ids;

  bool matches(std::uint32_t id, wrenfallow::dat::DatKind kind) const noexcept;
};

// The ids of the selected entries of `db`, ascending. Memory: four bytes per
// selected entry, whatever the entries hold.
std::vector<std::uint32_t> selected_ids(const wrenfallow::dat::DatDatabase& db, const EntrySelection& selection);

}  // namespace archive_tool
