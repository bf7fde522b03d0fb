/*
 * Drives one ArchiveBuilder from an ArchiveContents: entry chains first, in stable ascending id
 * order, then the packed directory, then the header's root and the build. write_archive adds
 * saving the built image to a file.
 */
#include "wrenfallow/dat/writer/archive.hpp"

#include <algorithm>
#include <numeric>

namespace wrenfallow::dat::writer {

std::expected<ArchiveImage, WriteError> build_archive(const ArchiveContents& archive) {
  ArchiveBuilder builder(archive.header);
  std::vector<std::size_t> order(archive.entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});  // NOLINT(modernize-use-ranges): ranges::iota needs GCC 13
  // Sorting indexes keeps equal ids in their given order without copying any content: ids 7, 3, 7
  // store 3, then the first 7, then the second.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return archive.entries[a].id < archive.entries[b].id; });

  std::vector<EntryRecord> records;
  records.reserve(order.size());
  for (std::size_t index : order) records.push_back(builder.add_entry(archive.entries[index]));
  const ChainRef root = builder.add_directory(std::move(records), archive.node_chain);
  if (!archive.header.root_offset) builder.header().root_offset = Location(root);
  return builder.build();
}

std::expected<ArchiveImage, WriteError> write_archive(const ArchiveContents& archive, const std::filesystem::path& path) {
  auto image = build_archive(archive);
  // A build error is passed on unchanged and no file is touched.
  if (!image) return image;
  if (auto written = image->write_to(path); !written) return std::unexpected(written.error());
  return image;
}

}  // namespace wrenfallow::dat::writer
