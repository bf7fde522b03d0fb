/*
 * Maps a 32-bit resource id to its DatFileType. from_id guesses without knowing the archive's
 * kind, while from_id_in_dat lets the kind decide whether the top byte or the low 16 bits count.
 * id_range_in_dat scans the prefix table to find the id range a type covers in portal and local
 * archives. debug_name gives each type's printable name.
 */
#include "wrenfallow/dat/file_type/dat_file_type.hpp"

namespace wrenfallow::dat {
namespace {

// The one identifier that names the archive's iteration record, whatever the
// archive's kind.
constexpr std::uint32_t kIterationId = 0xFFFF0001;

// The top byte, for example 0x06 for 0x06001234, which the portal table reads as Texture.
constexpr std::uint8_t prefix_of(std::uint32_t id) noexcept {
  return static_cast<std::uint8_t>(id >> 24);
}

// The low 16 bits, which are all that cell archives classify by.
constexpr std::uint16_t suffix_of(std::uint32_t id) noexcept {
  return static_cast<std::uint16_t>(id & 0xFFFF);
}

// Cell archives name landblocks and their cells by the low 16 bits alone.
DatFileType classify_cell_suffix(std::uint16_t suffix) noexcept {
  // Only 0xFFFF and 0xFFFE name whole landblocks; zero is Unknown and every other suffix is an
  // indoor cell.
  switch (suffix) {
    case 0xFFFF: return DatFileType::Landblock;
    case 0xFFFE: return DatFileType::LandblockInfo;
    case 0x0000: return DatFileType::Unknown;
    default: return DatFileType::IndoorCell;
  }
}

}  // namespace

// Any byte not listed is Unknown. Texture is the only type here reached by two bytes (0x06 and
// 0x07), and id_range_in_dat relies on those being adjacent.
DatFileType DatFileType::classify_portal_prefix(std::uint8_t prefix) noexcept {
  switch (prefix) {
    case 0x01: return Model;
    case 0x02: return SetupModel;
    case 0x03: return Animation;
    case 0x04: return Palette;
    case 0x05: return SurfaceTexture;
    case 0x06:
    case 0x07: return Texture;
    case 0x08: return Surface;
    case 0x09: return MotionTable;
    case 0x0A: return Audio;
    case 0x0D: return EnvCell;
    case 0x0E: return Table;
    case 0x0F: return PaletteSet;
    case 0x10: return Clothing;
    case 0x11: return DegradeInfo;
    case 0x12: return Scene;
    case 0x13: return Region;
    case 0x14: return Keymap;
    case 0x15: return RenderTexture;
    case 0x16: return RenderMaterial;
    case 0x17: return MaterialModifier;
    case 0x18: return MaterialInstance;
    case 0x19: return RenderMesh;
    case 0x20: return SoundTable;
    case 0x21: return Layout;
    case 0x22: return EnumMapper;
    case 0x23: return StringTable;
    case 0x24: return StringTableString;
    case 0x25: return DataIDMapper;
    case 0x26: return ActionMap;
    case 0x27: return DualDataIDMapper;
    case 0x30: return CombatManeuverTable;
    case 0x31: return LanguageString;
    case 0x32: return ParticleEmitter;
    case 0x33: return PhysicsScript;
    case 0x34: return PhysicsScriptTable;
    case 0x38: return MutateFilter;
    case 0x39: return MasterProperty;
    case 0x40: return Font;
    case 0x41: return StringState;
    case 0x42: return BSPNodeType;
    case 0x78: return DatabaseProperties;
    default: return Unknown;
  }
}

// The checks run in a fixed order. The iteration id comes first, then the landblock suffixes, so
// 0x0100FFFF is a Landblock although its prefix alone would give Model. Only an unknown prefix
// falls through to the cell rule: 0x7A120100 is an IndoorCell, and 0x7A120000 is Unknown.
DatFileType DatFileType::from_id(std::uint32_t id) noexcept {
  if (id == kIterationId) return Iteration;
  const std::uint16_t suffix = suffix_of(id);
  if (suffix == 0xFFFF) return Landblock;
  if (suffix == 0xFFFE) return LandblockInfo;
  const DatFileType portal_guess = classify_portal_prefix(prefix_of(id));
  if (portal_guess != Unknown) return portal_guess;
  return suffix != 0 ? IndoorCell : Unknown;
}

// The kind picks a single rule with no guessing: in a cell archive 0x01000001 is an IndoorCell,
// not a Model. Only an unknown kind uses from_id's mixed heuristic.
DatFileType DatFileType::from_id_in_dat(std::uint32_t id, DatKind kind) noexcept {
  if (id == kIterationId) return Iteration;
  switch (kind) {
    case DatKind::Portal:
    case DatKind::Local: return classify_portal_prefix(prefix_of(id));
    case DatKind::Cell: return classify_cell_suffix(suffix_of(id));
    case DatKind::Unknown: return from_id(id);
  }
  // A kind value outside the enumeration (only reachable by a cast) is read
  // like an unknown kind.
  return from_id(id);
}

// Only portal and local archives type ids by their top byte, so any other kind has no range.
std::optional<DatFileType::IdRange> DatFileType::id_range_in_dat(DatKind kind) const noexcept {
  if (kind != DatKind::Portal && kind != DatKind::Local) return std::nullopt;
  // The one identifier outside the table (the iteration record) types the
  // same in every kind, so the table alone decides which bytes count.
  if (value_ == Unknown || value_ == Iteration) return std::nullopt;
  // The value 0x100 sits above every byte and means no matching prefix has been seen yet.
  unsigned first = 0x100;
  unsigned last = 0;
  // The loop counter is unsigned rather than a byte, so the test against 0xFF can fail and the
  // loop ends.
  for (unsigned prefix = 0; prefix <= 0xFF; ++prefix) {
    if (classify_portal_prefix(static_cast<std::uint8_t>(prefix)) != value_) continue;
    // A gap between two bytes of the member would let other members in.
    if (first <= 0xFF && prefix != last + 1) return std::nullopt;
    if (first > 0xFF) first = prefix;
    last = prefix;
  }
  // If no prefix maps to this type (cell types such as Landblock, for example), there is no range.
  if (first > 0xFF) return std::nullopt;
  // For Texture, with prefixes 0x06 and 0x07, this gives 0x06000000 through 0x07FFFFFF.
  return IdRange{first << 24, (last << 24) | 0x00FFFFFFU};
}

std::string_view debug_name(DatFileType type) noexcept {
  switch (type.value()) {
    case DatFileType::Unknown: return "Unknown";
    case DatFileType::Model: return "Model";
    case DatFileType::SetupModel: return "SetupModel";
    case DatFileType::Animation: return "Animation";
    case DatFileType::Palette: return "Palette";
    case DatFileType::SurfaceTexture: return "SurfaceTexture";
    case DatFileType::Texture: return "Texture";
    case DatFileType::Surface: return "Surface";
    case DatFileType::MotionTable: return "MotionTable";
    case DatFileType::Audio: return "Audio";
    case DatFileType::EnvCell: return "EnvCell";
    case DatFileType::Table: return "Table";
    case DatFileType::PaletteSet: return "PaletteSet";
    case DatFileType::Clothing: return "Clothing";
    case DatFileType::DegradeInfo: return "DegradeInfo";
    case DatFileType::Scene: return "Scene";
    case DatFileType::Region: return "Region";
    case DatFileType::Keymap: return "Keymap";
    case DatFileType::RenderTexture: return "RenderTexture";
    case DatFileType::RenderMaterial: return "RenderMaterial";
    case DatFileType::MaterialModifier: return "MaterialModifier";
    case DatFileType::MaterialInstance: return "MaterialInstance";
    case DatFileType::RenderMesh: return "RenderMesh";
    case DatFileType::SoundTable: return "SoundTable";
    case DatFileType::Layout: return "Layout";
    case DatFileType::EnumMapper: return "EnumMapper";
    case DatFileType::StringTable: return "StringTable";
    case DatFileType::StringTableString: return "StringTableString";
    case DatFileType::DataIDMapper: return "DataIDMapper";
    case DatFileType::ActionMap: return "ActionMap";
    case DatFileType::DualDataIDMapper: return "DualDataIDMapper";
    case DatFileType::CombatManeuverTable: return "CombatManeuverTable";
    case DatFileType::LanguageString: return "LanguageString";
    case DatFileType::ParticleEmitter: return "ParticleEmitter";
    case DatFileType::PhysicsScript: return "PhysicsScript";
    case DatFileType::PhysicsScriptTable: return "PhysicsScriptTable";
    case DatFileType::MutateFilter: return "MutateFilter";
    case DatFileType::MasterProperty: return "MasterProperty";
    case DatFileType::Font: return "Font";
    case DatFileType::StringState: return "StringState";
    case DatFileType::BSPNodeType: return "BSPNodeType";
    case DatFileType::DatabaseProperties: return "DatabaseProperties";
    case DatFileType::IndoorCell: return "IndoorCell";
    case DatFileType::Landblock: return "Landblock";
    case DatFileType::LandblockInfo: return "LandblockInfo";
    case DatFileType::Iteration: return "Iteration";
    case DatFileType::Custom: return "Custom";
    case DatFileType::MotionKinematics: return "MotionKinematics";
  }
  // Reached only for a value outside the enumeration, which can come only from a cast.
  return "Unknown";
}

}  // namespace wrenfallow::dat
