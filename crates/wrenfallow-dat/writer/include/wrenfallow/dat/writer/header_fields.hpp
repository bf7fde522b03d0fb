#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "format/header.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/location.hpp"

namespace wrenfallow::dat::writer {

// Every field of the archive header, written in stored order, little-endian,
// at kDatHeaderOffset: the reader's DatHeader, with two fields the layout
// decides unless set (they hide DatHeader's own, which are not written). Any
// value is allowed: nothing is checked, so hostile headers are built the same
// way as sound ones; version_string gives its first 16 bytes, zero-padded.
// The defaults describe a portal-kind archive with 1024-byte blocks. Plain
// value type.
struct HeaderFields : DatHeader {
  HeaderFields() {
    magic = kDatSignature;
    // Written as given; also the block size chains are laid out with unless
    // the builder is told otherwise (ArchiveBuilder::set_layout_block_size).
    block_size = 1024;
    dataset = 1;
    version_string.assign(format::kVersionStringLength, 0);
  }

  // Unset: the length of the built file (before any truncation).
  std::optional<std::uint32_t> file_size;
  // Unset: the root of the directory built by build_archive, or 0 (an empty
  // directory) when building by hand with ArchiveBuilder.
  std::optional<Location> root_offset;
};

// The 80 header bytes for `fields`, with the root offset and file size already
// resolved by the caller. Pure; never fails.
std::array<std::uint8_t, format::kHeaderSize> encode_header(const HeaderFields& fields, std::uint32_t root_offset,
                                                            std::uint32_t file_size);

}  // namespace wrenfallow::dat::writer
