#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "wrenfallow/dat/error.hpp"
#include "wrenfallow/dat/file_map.hpp"
#include "wrenfallow/dat/file_type/dat_kind.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {

// The archive signature: the bytes "BT" 00 00, read little-endian.
inline constexpr std::uint32_t kDatSignature = 0x5442;
// Absolute file offset of the 80-byte archive header; the bytes before it are
// not read.
inline constexpr std::uint64_t kDatHeaderOffset = 320;

// The archive header, as stored at kDatHeaderOffset, fields in stored order.
// Only block_size, root_offset and (for dat_kind) magic and dataset are
// interpreted; every value is accepted as read. A plain value.
struct DatHeader {
  std::uint32_t magic = 0;
  std::uint32_t block_size = 0;  // bytes per block, including its 4-byte link
  std::uint32_t file_size = 0;
  std::uint32_t dataset = 0;
  std::uint32_t subset = 0;
  std::uint32_t free_head = 0;
  std::uint32_t free_tail = 0;
  std::uint32_t free_count = 0;
  std::uint32_t root_offset = 0;  // the directory's root node; 0 for an empty directory
  std::uint32_t new_lru = 0;
  std::uint32_t old_lru = 0;
  std::uint32_t use_lru = 0;
  std::uint32_t master_map_id = 0;
  std::uint32_t engine_version = 0;
  std::uint32_t game_version = 0;
  std::vector<std::uint8_t> version_string;  // exactly 16 raw bytes, not decoded
  std::uint32_t version_minor = 0;

  // Which archive this is: Unknown without the signature; otherwise Cell for
  // block size 256 with dataset 2, Portal for block size 1024 with dataset 1,
  // Local for anything else. Pure; never fails.
  DatKind dat_kind() const noexcept;

  friend bool operator==(const DatHeader&, const DatHeader&) = default;
};

// An open archive: its header, its whole directory and the open file. Obtained
// only from open(), fully loaded. After opening nothing in it changes, and
// every const operation is safe to call from many threads at once (reads are
// positioned and never move the file position). Move-only; releasing it closes
// the file. A moved-from database may only be assigned to or destroyed.
class DatDatabase {
 public:
  // Opens the archive at `path`, reads its header and its whole directory
  // tree. Fails with PathError (holding `path` exactly as given) when the file
  // cannot be opened, BinRead when the header or a directory entry cannot be
  // read, Io when a node's block chain cannot be read, and Corruption when a
  // branch leads back to a node still being read (a loop), when the walk
  // reads more nodes than the file can hold, or when a chain cannot be valid
  // (see read_file_data).
  static DatResult<DatDatabase> open(const std::filesystem::path& path);

  DatDatabase(DatDatabase&&) noexcept = default;
  DatDatabase& operator=(DatDatabase&&) noexcept = default;
  DatDatabase(const DatDatabase&) = delete;
  DatDatabase& operator=(const DatDatabase&) = delete;
  ~DatDatabase() = default;

  // The header as read, every directory entry by id (iterated in ascending id
  // order), and the archive's kind (header().dat_kind()). Views of data loaded
  // by open(); never fail.
  const DatHeader& header() const noexcept { return header_; }
  const FileMap& files() const noexcept { return files_; }
  DatKind dat_kind() const noexcept { return header_.dat_kind(); }

  // The content of entry `id`: its stored bytes, passed through decompress_lrs
  // when the entry is compressed. Fails with NotFound (reading nothing) when
  // the directory lacks `id`, otherwise as read_file_data.
  DatResult<std::vector<std::uint8_t>> get_file(std::uint32_t id) const;

  // Exactly `size` payload bytes of the block chain whose first block is at
  // absolute `offset`: each block is a 4-byte little-endian link to the next
  // block (0 ends the chain, and the last block gives all bytes still missing,
  // read on contiguously) followed by block_size - 4 payload bytes. A size of
  // 0 reads nothing. Fails with Io when a read fails ("failed to fill whole
  // buffer" past the end of the file), and with Corruption when the chain
  // cannot be valid: a linked block with block_size below 4, a block whose
  // payload would start beyond 4 GiB, a chain of payload-less blocks that
  // loops, or a size beyond the file's length that the chain could only
  // deliver by reading blocks more than once (such sizes are refused before
  // any buffer is allocated; if the chain would reach the end of the file,
  // that Io error is the result, as it would be without the refusal).
  DatResult<std::vector<std::uint8_t>> read_file_data(std::uint32_t offset, std::uint32_t size) const;

  // read_file_data, also listing in `block_offsets` (cleared first) the
  // absolute offset of each block whose link the read took in, in chain order,
  // so that a checker reads every block once. On failure it keeps the blocks
  // taken in before the failure (a block whose link could not be read is not
  // listed); for a refused oversize chain, those its checking walk took in.
  DatResult<std::vector<std::uint8_t>> read_file_data(std::uint32_t offset, std::uint32_t size,
                                                      std::vector<std::uint32_t>& block_offsets) const;

  // The absolute offsets of the directory's nodes in the order the walk read
  // them (pre-order, children in branch order). A view of data kept by
  // open(); never fails.
  std::span<const std::uint32_t> directory_node_offsets() const noexcept { return node_offsets_; }

 private:
  DatDatabase(DatHeader header, PositionedFile file);

  DatResult<void> read_directory();

  DatHeader header_;
  FileMap files_;
  std::vector<std::uint32_t> node_offsets_;
  PositionedFile file_;
};

}  // namespace wrenfallow::dat
