#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "wrenfallow/dat/file_type/dat_kind.hpp"

namespace wrenfallow::dat {

// The sort of resource an archive entry holds, told from its 32-bit
// identifier and the kind of archive it is filed in. A plain value holding
// the type's unsigned 32-bit number; two values are equal exactly when their
// numbers are. The members are written DatFileType::DualDataIDMapper and so
// on. All operations are pure and safe from any thread.
class DatFileType {
 public:
  // The members and their stored numbers. There is deliberately no member
  // 0x07: that prefix names a second kind of texture and yields Texture.
  enum Value : std::uint32_t {
    Unknown = 0x00,
    Model = 0x01,
    SetupModel = 0x02,
    Animation = 0x03,
    Palette = 0x04,
    SurfaceTexture = 0x05,
    Texture = 0x06,
    Surface = 0x08,
    MotionTable = 0x09,
    Audio = 0x0A,
    EnvCell = 0x0D,
    Table = 0x0E,
    PaletteSet = 0x0F,
    Clothing = 0x10,
    DegradeInfo = 0x11,
    Scene = 0x12,
    Region = 0x13,
    Keymap = 0x14,
    RenderTexture = 0x15,
    RenderMaterial = 0x16,
    MaterialModifier = 0x17,
    MaterialInstance = 0x18,
    RenderMesh = 0x19,
    SoundTable = 0x20,
    Layout = 0x21,
    EnumMapper = 0x22,
    StringTable = 0x23,
    StringTableString = 0x24,
    DataIDMapper = 0x25,
    ActionMap = 0x26,
    DualDataIDMapper = 0x27,
    CombatManeuverTable = 0x30,
    LanguageString = 0x31,
    ParticleEmitter = 0x32,
    PhysicsScript = 0x33,
    PhysicsScriptTable = 0x34,
    MutateFilter = 0x38,
    MasterProperty = 0x39,
    Font = 0x40,
    StringState = 0x41,
    BSPNodeType = 0x42,
    DatabaseProperties = 0x78,
    IndoorCell = 0xFD,
    Landblock = 0xFE,
    LandblockInfo = 0xFF,
    Iteration = 0xFE01,
    Custom = 0xFFFFFF00,
    MotionKinematics = 0xFFFFFF01,
  };

  // Implicit so that a member can stand wherever a DatFileType is expected.
  constexpr DatFileType(Value value) noexcept : value_(value) {}

  // The member, and its stored number.
  constexpr Value value() const noexcept { return value_; }
  constexpr std::uint32_t to_u32() const noexcept { return value_; }

  // The type of `id` inside an archive of kind `kind`: the top-byte table for
  // portal and local archives, the low 16 bits for cell archives, and
  // from_id's guess for an archive of unknown kind. The one identifier
  // 0xFFFF0001 is Iteration in every kind. Never fails; Unknown when nothing
  // matches.
  static DatFileType from_id_in_dat(std::uint32_t id, DatKind kind) noexcept;

  // Identifiers from `first` to `last`, both included.
  struct IdRange {
    std::uint32_t first;
    std::uint32_t last;
  };

  // The range outside which from_id_in_dat(id, kind) never yields this
  // member, when the kind types by the top byte (portal and local archives)
  // and the member's top bytes follow one another; nullopt when there is no
  // such range (cell and unknown kinds, Unknown, Iteration, members no top
  // byte names). Lets a walk over a directory sorted by identifier look only
  // there; it must still ask from_id_in_dat of each identifier it meets.
  std::optional<IdRange> id_range_in_dat(DatKind kind) const noexcept;

  // A best guess from the identifier alone: the landblock suffixes 0xFFFF and
  // 0xFFFE win over the top-byte table, which wins over IndoorCell (any other
  // non-zero suffix). Never fails; Unknown when nothing matches.
  static DatFileType from_id(std::uint32_t id) noexcept;

  // The member that the identifier's top byte names in a portal archive;
  // Unknown for every byte outside the table (0xFD to 0xFF included).
  static DatFileType classify_portal_prefix(std::uint8_t prefix) noexcept;

  friend constexpr bool operator==(DatFileType, DatFileType) noexcept = default;

 private:
  Value value_;
};

// The member's name ("DualDataIDMapper"), its debug form; "Unknown" for a
// number that names no member. A static string; thread-safe.
std::string_view debug_name(DatFileType type) noexcept;

}  // namespace wrenfallow::dat
