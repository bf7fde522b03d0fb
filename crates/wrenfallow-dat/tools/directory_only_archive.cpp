/*
 * Builds an archive whose only content is a directory: it generates ascending ids, gives each one
 * a record pointing at the same location 0x1000 with size 64, hands the records to ArchiveBuilder
 * as one directory, and stores the returned root in the header before building.
 */
#include "directory_only_archive.hpp"

#include <utility>
#include <vector>

#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace wrenfallow::dat::sample {

std::vector<std::uint32_t> directory_only_ids(std::uint32_t count) {
  std::vector<std::uint32_t> ids;
  ids.reserve(count);
  // Each step adds 13 plus a varying 0–6, so ids stay ascending: i=1 gives 0x0100000E and i=7
  // gives 0x0100005B.
  for (std::uint32_t i = 0; i < count; ++i) ids.push_back(0x01000000 + i * 13 + (i % 7));
  return ids;
}

std::expected<writer::ArchiveImage, writer::WriteError> directory_only_archive(std::uint32_t block_size,
                                                                               std::uint32_t entries,
                                                                               bool scattered_nodes) {
  writer::ArchiveBuilder builder;
  builder.header().block_size = block_size;
  builder.header().dataset = block_size == 256 ? 2 : 1;
  std::vector<writer::EntryRecord> records;
  records.reserve(entries);
  for (const std::uint32_t id : directory_only_ids(entries)) {
    writer::EntryRecord record;
    record.id = id;
    record.offset = writer::Location(0x1000);
    record.size = 64;
    records.push_back(record);
  }
  using Placement = writer::ArchiveBuilder::NodePlacement;
  // The header's root offset must come from add_directory, so that it names the top node of the
  // tree just placed.
  builder.header().root_offset =
      builder.add_directory(std::move(records), {}, scattered_nodes ? Placement::Shuffled : Placement::WalkOrder);
  return builder.build();
}

}  // namespace wrenfallow::dat::sample
