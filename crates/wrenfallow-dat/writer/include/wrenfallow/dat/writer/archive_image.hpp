#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "wrenfallow/dat/writer/location.hpp"
#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer {

// Where one chain's blocks landed, in chain order (block 0 first).
struct ChainPlacement {
  std::vector<std::uint32_t> block_offsets;
};

// A built archive: its bytes and where everything was placed, so a test can
// check layout facts or cut the file at a chosen place (truncate `bytes`
// itself: `image.bytes.resize(image.offset_of(ref) + 2)`). Plain value type.
struct ArchiveImage {
  std::vector<std::uint8_t> bytes;
  std::vector<ChainPlacement> chains;  // indexed by ChainRef::index
  std::uint32_t root_offset = 0;       // as written in the header

  // Offset of the first block of `chain`. `chain` must come from the builder
  // that made this image; an index beyond its chains throws std::out_of_range.
  std::uint32_t offset_of(ChainRef chain) const { return chains.at(chain.index).block_offsets.front(); }

  // Writes `bytes` to `path`, replacing any file there. Fails with the
  // system's reason; a failed write may leave a partial file behind.
  std::expected<void, WriteError> write_to(const std::filesystem::path& path) const;
};

}  // namespace wrenfallow::dat::writer
