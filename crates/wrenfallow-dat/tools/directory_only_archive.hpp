#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat::sample {

// The ids of a generated directory of `count` entries: ascending, spread over
// one type's range, not consecutive.
std::vector<std::uint32_t> directory_only_ids(std::uint32_t count);

// An archive that holds only a directory: `entries` records with the ids of
// directory_only_ids, all pointing at one place that is
// never read, packed by the writer into nodes of up to 61 records. For timing
// and measuring the opening of large directories. Block size and dataset are
// those of a cell archive for block size 256 and of a portal archive
// otherwise. With `scattered_nodes` the nodes lie in a shuffled order instead
// of the order a reader walks them, so that no node is near the one read
// before it. Fails as the writer does. Deterministic.
std::expected<writer::ArchiveImage, writer::WriteError> directory_only_archive(std::uint32_t block_size,
                                                                               std::uint32_t entries,
                                                                               bool scattered_nodes = false);

}  // namespace wrenfallow::dat::sample
