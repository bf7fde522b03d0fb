#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "wrenfallow/dat/writer/location.hpp"

namespace wrenfallow::dat::writer {

// Where the 80-byte header sits in every archive and how long it is.
inline constexpr std::uint32_t kHeaderOffset = 320;
inline constexpr std::uint32_t kHeaderSize = 80;
// The signature of a recognised archive: the bytes "BT\0\0".
inline constexpr std::uint32_t kArchiveSignature = 0x5442;

// Every field of the archive header, written in this order, little-endian, at
// kHeaderOffset. Any value is allowed: nothing is checked, so hostile headers
// are built the same way as sound ones. The defaults describe a portal-kind
// archive with 1024-byte blocks. Plain value type.
struct HeaderFields {
  std::uint32_t magic = kArchiveSignature;
  // Written as given; also the block size chains are laid out with unless the
  // builder is told otherwise (ArchiveBuilder::set_layout_block_size).
  std::uint32_t block_size = 1024;
  // Unset: the length of the built file (before any truncation).
  std::optional<std::uint32_t> file_size;
  std::uint32_t dataset = 1;
  std::uint32_t subset = 0;
  std::uint32_t free_head = 0;
  std::uint32_t free_tail = 0;
  std::uint32_t free_count = 0;
  // Unset: the root of the directory built by build_archive, or 0 (an empty
  // directory) when building by hand with ArchiveBuilder.
  std::optional<Location> root_offset;
  std::uint32_t new_lru = 0;
  std::uint32_t old_lru = 0;
  std::uint32_t use_lru = 0;
  std::uint32_t master_map_id = 0;
  std::uint32_t engine_version = 0;
  std::uint32_t game_version = 0;
  std::array<std::uint8_t, 16> version_string{};
  std::uint32_t version_minor = 0;
};

// The 80 header bytes for `fields`, with the root offset and file size already
// resolved by the caller. Pure; never fails.
std::array<std::uint8_t, kHeaderSize> encode_header(const HeaderFields& fields, std::uint32_t root_offset,
                                                    std::uint32_t file_size);

}  // namespace wrenfallow::dat::writer
