#pragma once

#include <cstdint>
#include <string_view>

namespace wrenfallow::dat {

// Which of the client's archives a file is, derived from its header
// (DatHeader::dat_kind). Resource type identification reads identifiers
// differently per kind.
enum class DatKind : std::uint8_t {
  Portal = 0,
  Cell = 1,
  Local = 2,
  Unknown = 3,
};

// The kind's name ("Portal"), its debug form.
constexpr std::string_view debug_name(DatKind kind) noexcept {
  switch (kind) {
    case DatKind::Portal: return "Portal";
    case DatKind::Cell: return "Cell";
    case DatKind::Local: return "Local";
    case DatKind::Unknown: return "Unknown";
  }
  return "Unknown";
}

}  // namespace wrenfallow::dat
