/*
 * Lists the library's file types and matches names against them. A fixed table holds the
 * DatFileType members listed. find_file_type scans that table in order, comparing each member's
 * debug_name with the given text after folding ASCII case, and returns the first match.
 * entry_type_name asks the library which type an id has in an archive kind, then returns that
 * type's name.
 */
#include "type_names.hpp"

#include <array>

namespace archive_tool {
namespace {

using wrenfallow::dat::DatFileType;

// The 24 rows hold 48 members, matching the array size. The header promises ascending numeric
// order, which this listing must keep for all_file_types.
constexpr std::array<DatFileType, 48> kAllTypes{
    DatFileType::Unknown,           DatFileType::Model,
    DatFileType::SetupModel,        DatFileType::Animation,
    DatFileType::Palette,           DatFileType::SurfaceTexture,
    DatFileType::Texture,           DatFileType::Surface,
    DatFileType::MotionTable,       DatFileType::Audio,
    DatFileType::EnvCell,           DatFileType::Table,
    DatFileType::PaletteSet,        DatFileType::Clothing,
    DatFileType::DegradeInfo,       DatFileType::Scene,
    DatFileType::Region,            DatFileType::Keymap,
    DatFileType::RenderTexture,     DatFileType::RenderMaterial,
    DatFileType::MaterialModifier,  DatFileType::MaterialInstance,
    DatFileType::RenderMesh,        DatFileType::SoundTable,
    DatFileType::Layout,            DatFileType::EnumMapper,
    DatFileType::StringTable,       DatFileType::StringTableString,
    DatFileType::DataIDMapper,      DatFileType::ActionMap,
    DatFileType::DualDataIDMapper,  DatFileType::CombatManeuverTable,
    DatFileType::LanguageString,    DatFileType::ParticleEmitter,
    DatFileType::PhysicsScript,     DatFileType::PhysicsScriptTable,
    DatFileType::MutateFilter,      DatFileType::MasterProperty,
    DatFileType::Font,              DatFileType::StringState,
    DatFileType::BSPNodeType,       DatFileType::DatabaseProperties,
    DatFileType::IndoorCell,        DatFileType::Landblock,
    DatFileType::LandblockInfo,     DatFileType::Iteration,
    DatFileType::Custom,            DatFileType::MotionKinematics,
};

// Only A to Z are folded; every other byte, including any non-ASCII byte, is compared as it is.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
  // Lengths are compared first, so "Textures" never matches "Texture" and the loop never indexes
  // past either view.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const DatFileType> all_file_types() noexcept { return kAllTypes; }

std::optional<DatFileType> find_file_type(std::string_view name) noexcept {
  for (const DatFileType type : kAllTypes) {
    // Example: "TABLE" matches Table because both sides are lowered character by character; an
    // unmatched name yields nullopt, which ls reports as an unknown type name.
    if (equal_ignoring_case(debug_name(type), name)) return type;
  }
  return std::nullopt;
}

std::string_view entry_type_name(std::uint32_t id, wrenfallow::dat::DatKind kind) noexcept {
  return debug_name(DatFileType::from_id_in_dat(id, kind));
}

}  // namespace archive_tool
