#pragma once

#include <cstdint>
#include <optional>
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
// For an archive of `block_size` whose file holds `region`, yields the same
// `size` bytes, and lists in `block_offsets` (cleared first) the same blocks,
// as DatDatabase::read_file_data(offset, size, block_offsets) would. The
// bytes are a view: into the region when they lie there in one piece (a chain
// of one block), otherwise into the first `size` bytes of `scratch`, which
// grows to `size` if it is shorter and never shrinks; the view lasts while
// both stay unchanged. Yields nullopt, leaving `scratch` and `block_offsets`
// unspecified, when that read would need a byte outside the region, would end
// in an error, or asks for more bytes than the region holds, and for block
// sizes of 4 or less: the caller then reads the chain from the file.
// Allocates only when `scratch` or `block_offsets` must grow; otherwise never
// fails. Pure.
std::optional<std::span<const std::uint8_t>> take_chain_from_region(const FileRegion& region,
                                                                    std::uint32_t block_size, std::uint32_t offset,
                                                                    std::uint32_t size,
                                                                    std::vector<std::uint8_t>& scratch,
                                                                    std::vector<std::uint32_t>& block_offsets);

}  // namespace wrenfallow::dat
