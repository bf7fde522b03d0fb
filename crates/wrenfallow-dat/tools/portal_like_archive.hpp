#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"
#include "wrenfallow/dat/writer/archive_image.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"

namespace wrenfallow::dat::sample {

// What fills the directory beside the DualDidMapper records.
enum class Filler : std::uint8_t {
  // Resources of many types and sizes, each stored in blocks of its own, as
  // in a client's portal archive; most of the file's bytes.
  Portal,
  // Directory records only, all pointing at one shared 64-byte block: the
  // same identifiers and records, and a file of little more than the records
  // and the directory nodes.
  Shared,
};

// The size of a generated portal-like archive. Everything else (identifiers,
// content, names, which entries are compressed) follows from these numbers
// and the seed, so the same shape always gives the same archive, byte for
// byte. Plain value type.
struct ArchiveShape {
  // Directory entries in all: the DualDidMapper records, one iteration entry
  // (0xFFFF0001) and filler resources of many other types.
  std::uint32_t entries = 3000;
  // DualDidMapper records (identifiers 0x27000001 upwards); every second one,
  // starting with the second, is stored compressed.
  std::uint32_t mapper_records = 8;
  // About this many content bytes for all DualDidMapper records together,
  // spread unevenly over them (each gets half to one and a half times its
  // share; a record never ends up empty).
  std::uint64_t mapper_bytes = std::uint64_t{48} * 1024;
  std::uint64_t seed = 0x5A3D1E0F2C4B6A79ULL;
  Filler filler = Filler::Portal;
};

// The bundled sample: a few thousand entries, several DualDidMapper records
// of some hundreds of entries each.
inline constexpr ArchiveShape kSampleShape{};

inline constexpr std::uint32_t kFirstMapperId = 0x27000001;

// The DualDidMapper records of `shape`, as stored, in identifier order
// (record i has identifier kFirstMapperId + i). Keys never repeat within a
// map. Deterministic.
std::vector<writer::DualDidMapperEntries> dual_did_mapper_records(const ArchiveShape& shape);

// Whether the record at `index` of dual_did_mapper_records is stored
// compressed.
constexpr bool mapper_record_is_compressed(std::uint32_t index) { return index % 2 == 1; }

// The whole archive: a portal header (block size 1024, dataset 1, signature
// 0x5442), the records above and the filler entries, packed by the writer
// into a directory tree of several levels. Fails when the shape cannot be
// met (fewer entries than records plus the iteration entry, more than 0xFFFF
// records, or a record the encoder refuses). With Filler::Shared the filler
// entries have the same identifiers, timestamps and versions but no
// content: portal_like_image points them all at one shared block.
// Deterministic.
std::expected<writer::ArchiveContents, std::string> portal_like_archive(const ArchiveShape& shape);

// The archive of `shape` as a file, from `contents` (what
// portal_like_archive(shape) gave): built by the writer, and with
// Filler::Shared the filler records added, all pointing at one shared
// block. Fails as the writer does. Deterministic.
std::expected<writer::ArchiveImage, std::string> portal_like_image(const ArchiveShape& shape,
                                                                   const writer::ArchiveContents& contents);

}  // namespace wrenfallow::dat::sample
