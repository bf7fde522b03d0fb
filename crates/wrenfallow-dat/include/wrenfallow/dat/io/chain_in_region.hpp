#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace wrenfallow::dat {

// Bytes of an archive file already in memory: `bytes` are the file's bytes
// from absolute offset `start` on. Does not own them.
struct FileRegion {
  std::uint64_t start = 0;
  std::span<const std::uint8_t> bytes;
};

// Takes a block chain from bytes read earlier instead of from the file, so
// that a caller reading many chains can read the file in a few large pieces.
// For an archive of `block_size` whose file holds `region`, fills `out`
// (resized to `size`) and `block_offsets` (cleared first) exactly as
// DatDatabase::read_file_data(offset, size, block_offsets) would, and yields
// true. Yields false, leaving both unspecified, when that read would need a
// byte outside the region, would end in an error, or asks for more bytes than
// the region holds, and for block sizes of 4 or less: the caller then reads
// the chain from the file. Allocates only when `out` or `block_offsets` must
// grow; otherwise never fails. Pure.
bool take_chain_from_region(const FileRegion& region, std::uint32_t block_size, std::uint32_t offset,
                            std::uint32_t size, std::vector<std::uint8_t>& out,
                            std::vector<std::uint32_t>& block_offsets);

}  // namespace wrenfallow::dat
