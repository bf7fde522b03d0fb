/*
 * Filters the archive's directory through an EntrySelection and returns the matching ids sorted,
 * so commands walk entries in ascending id order.
 */
#include "entry_selection.hpp"

#include <algorithm>

namespace archive_tool {

using wrenfallow::dat::DatFileType;

bool EntrySelection::matches(std::uint32_t id, wrenfallow::dat::DatKind kind) const noexcept {
  // An unset range admits every id; a set one rejects ids outside it before any type lookup.
  if (ids && !ids->contains(id)) return false;
  if (types.empty()) return true;
  return std::ranges::find(types, DatFileType::from_id_in_dat(id, kind)) != types.end();
}

std::vector<std::uint32_t> selected_ids(const wrenfallow::dat::DatDatabase& db, const EntrySelection& selection) {
  std::vector<std::uint32_t> ids;
  const auto kind = db.dat_kind();
  for (const auto& [id, entry] : db.files()) {
    if (selection.matches(id, kind)) ids.push_back(id);
  }
  // The directory's own order is not to be relied on.
  std::ranges::sort(ids);
  return ids;
}

}  // namespace archive_tool
