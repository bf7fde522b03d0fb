/*
 * Looks up an id in the map built by the directory walk, then reads that entry's bytes by
 * following its block chain from the stored offset. Compressed entries are decompressed after the
 * read. An unknown id, a failed read or a failed decompression comes back as an error value.
 */
#include <utility>

#include "io/block_chain.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"

namespace wrenfallow::dat {

DatResult<std::vector<std::uint8_t>> DatDatabase::get_file(std::uint32_t id) const {
  const auto found = files_.find(id);
  if (found == files_.end()) return std::unexpected(DatError::not_found(id));
  const DatFileEntry& entry = found->second;

  auto data = read_file_data(entry.offset, entry.size);
  // A failed read is returned unchanged, so decompression only ever sees bytes that were read
  // whole.
  if (!data || !entry.is_compressed()) return data;
  return decompress_lrs(*data);
}

DatResult<std::vector<std::uint8_t>> DatDatabase::read_file_data(std::uint32_t offset,
                                                                 std::uint32_t size) const {
  return read_chain(file_, header_.block_size, offset, size);
}

DatResult<std::vector<std::uint8_t>> DatDatabase::read_file_data(std::uint32_t offset, std::uint32_t size,
                                                                 std::vector<std::uint32_t>& block_offsets) const {
  // Cleared first, so afterwards it lists only this read's blocks.
  block_offsets.clear();
  return read_chain(file_, header_.block_size, offset, size, &block_offsets);
}

}  // namespace wrenfallow::dat
