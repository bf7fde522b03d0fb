#pragma once

#include <expected>
#include <filesystem>
#include <vector>

#include "wrenfallow/dat/writer/archive_builder.hpp"
#include "wrenfallow/dat/writer/archive_image.hpp"
#include "wrenfallow/dat/writer/chain_options.hpp"
#include "wrenfallow/dat/writer/entry.hpp"
#include "wrenfallow/dat/writer/header_fields.hpp"
#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer {

// A whole archive in one description: a header and a list of entries, packed
// into a directory tree automatically. Plain value type. For example, a
// cell-kind archive with one plain and one compressed entry:
//   ArchiveContents archive;
//   archive.header.block_size = 256;
//   archive.header.dataset = 2;
//   archive.entries.push_back(make_entry(0x0E000001, bytes));
//   archive.entries.push_back(make_entry(0x27000001, record, true));
//   auto image = write_archive(archive, path);  // image->bytes, image->root_offset
// For damaged archives, set an entry's `size`, `bit_flags` or `chain`, or
// build by hand with ArchiveBuilder.
struct ArchiveContents {
  HeaderFields header;
  std::vector<Entry> entries;
  // Layout of every directory node's chain (e.g. BlockOrder::Scattered).
  ChainOptions node_chain;
};

// Builds `archive`: each entry's stored bytes in ascending id order, then the
// directory nodes (root first, then depth-first), packed as
// ArchiveBuilder::add_directory does. Entries with equal ids are all written,
// in the order given; a reader keeps whichever it reads last. The header's
// root offset, unless set, is the packed root. Fails as ArchiveBuilder::build
// does. Deterministic; safe to call from many threads at once.
std::expected<ArchiveImage, WriteError> build_archive(const ArchiveContents& archive);

// build_archive, then ArchiveImage::write_to; fails as either does.
std::expected<ArchiveImage, WriteError> write_archive(const ArchiveContents& archive, const std::filesystem::path& path);

}  // namespace wrenfallow::dat::writer
