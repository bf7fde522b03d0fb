#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "format/record.hpp"
#include "io/file_source.hpp"
#include "wrenfallow/dat/io/read_error.hpp"
#include "wrenfallow/dat/lib.hpp"

// The archive header: 80 bytes at kDatHeaderOffset, seventeen fields in
// stored order (the signature and offset constants are public, in lib.hpp).
namespace wrenfallow::dat::format {

// The label context frames give for the header and directory-entry records;
// a fixed text that read errors print.
inline constexpr std::string_view kArchiveSourceLabel = "crates/wrenfallow-dat/src/lib";

inline constexpr std::size_t kVersionStringLength = 16;

// The header's field table. The numbers are the lines its context frames
// show, fixed texts like the label.
inline constexpr RecordDecl<DatHeader, 17> kDatHeaderRecord{"DatHeader", kArchiveSourceLabel, {
    u32_field("magic", &DatHeader::magic, 176),
    u32_field("block_size", &DatHeader::block_size, 177),
    u32_field("file_size", &DatHeader::file_size, 178),
    u32_field("dataset", &DatHeader::dataset, 179),
    u32_field("subset", &DatHeader::subset, 180),
    u32_field("free_head", &DatHeader::free_head, 181),
    u32_field("free_tail", &DatHeader::free_tail, 182),
    u32_field("free_count", &DatHeader::free_count, 183),
    u32_field("root_offset", &DatHeader::root_offset, 184),
    u32_field("new_lru", &DatHeader::new_lru, 185),
    u32_field("old_lru", &DatHeader::old_lru, 186),
    u32_field("use_lru", &DatHeader::use_lru, 187),
    u32_field("master_map_id", &DatHeader::master_map_id, 188),
    u32_field("engine_version", &DatHeader::engine_version, 189),
    u32_field("game_version", &DatHeader::game_version, 190),
    byte_string_field("version_string", &DatHeader::version_string, kVersionStringLength, 192),
    u32_field("version_minor", &DatHeader::version_minor, 193),
}};

inline constexpr std::size_t kHeaderSize = stored_size(kDatHeaderRecord);
static_assert(kHeaderSize == 80);

// Reads the header from a source standing at kDatHeaderOffset. No value is
// checked: any signature, block size or version is accepted here, and only
// dat_kind and the directory walk give some of them a meaning. Fails with the
// failing field's context frame.
std::expected<DatHeader, ReadError> read_header(FileSource& source);

// The 80 stored bytes of `header`; version_string gives its first 16 bytes,
// zero-padded. Pure; never fails.
std::array<std::uint8_t, kHeaderSize> encode_header(const DatHeader& header);

}  // namespace wrenfallow::dat::format
