#include "block_chain.hpp"

#include <fmt/format.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

#include "format/block_link.hpp"
#include "io/io_error.hpp"
#include "io/read_window.hpp"
#include "io/scattered_read.hpp"

namespace wrenfallow::dat {
namespace {

constexpr std::uint64_t kLinkSize = format::kBlockLinkSize;
// Payload must start at an offset a 32-bit link could name.
constexpr std::uint64_t kLargestPayloadStart = 0xFFFF'FFFF;
// Runs of adjacent blocks are read in one of two ways (see InPlaceRuns and
// ScatteredRuns). In place, a run of at most this many bytes is read at once:
// enough to make system calls rare, little enough to stay in cache until its
// payload is moved.
constexpr std::uint64_t kChunkBytes = std::uint64_t{1024} * 1024;
// Scattered, each block is two pieces of one read, so a run is as long as one
// system call takes.
constexpr std::uint64_t kBlocksPerScatteredRun = IOV_MAX / 2;
// The system copies each piece of a scattered read with a cost of its own:
// measured on 1 MiB chains, a scattered read took about 0.95 of the time of
// reading in place with blocks of 1024, and about twice it with blocks of 256.
constexpr std::uint32_t kSmallestScatteredBlock = 1024;
// Links compared at once before looking for the one that differs.
constexpr std::uint64_t kLinkBatch = 64;

// A block's link as a plain 32-bit load, which loops over many links can
// vectorise (the byte-wise load of the format layer keeps them scalar).
std::uint32_t load_link(const std::uint8_t* at) noexcept {
  std::uint32_t link = 0;
  std::memcpy(&link, at, sizeof link);
  if constexpr (std::endian::native == std::endian::big) link = std::byteswap(link);
  return link;
}

std::uint64_t blocks_per_chunk(std::uint32_t block_size) {
  return std::max<std::uint64_t>(1, kChunkBytes / block_size);
}

// Whether runs of adjacent blocks are read scattered: only straight from the
// file (a read-ahead window serves a run with one copy from memory), and only
// for blocks big enough to make that pay.
template <class File>
bool reads_scattered(std::uint32_t block_size) {
  return std::is_same_v<File, PositionedFile> && block_size >= kSmallestScatteredBlock;
}

// A run of adjacent blocks to read: `blocks` blocks from file offset `at`,
// each giving `payload_per_block` bytes except the last, which gives
// `last_payload`; the first payload belongs at `out`.
struct RunShape {
  std::uint64_t at;
  std::uint64_t blocks;
  std::uint32_t block_size;
  std::uint64_t last_payload;
  std::uint8_t* out;
};

// What reading a run gave: how many of its bytes arrived (in file order,
// links included; fewer than asked at the end of the file or after a failed
// read), where the k-th block's link is (at first_link + k * link_stride),
// and whether each payload still follows its link and must be moved into
// place.
struct LandedRun {
  std::uint64_t bytes;
  const std::uint8_t* first_link;
  std::uint64_t link_stride;
  bool payloads_follow_links;
};

// Reads a run with one plain read into the output as it lies in the file,
// from where its first payload belongs; the payloads are moved down over the
// links afterwards, which needs chain_read_slack spare bytes past the output.
template <class File>
class InPlaceRuns {
 public:
  explicit InPlaceRuns(const File& file) noexcept : file_(file) {}

  LandedRun read(const RunShape& run) const {
    const std::uint64_t span = (run.blocks - 1) * run.block_size + kLinkSize + run.last_payload;
    const auto got = file_.read_at_most(std::span(run.out, static_cast<std::size_t>(span)), run.at);
    return LandedRun{got ? *got : 0, run.out, run.block_size, true};
  }

 private:
  const File& file_;
};

// Reads a run with one scattered read that puts each payload straight where it
// belongs in the output and each link into a small array of its own: one pass
// over the bytes, and no spare bytes needed.
class ScatteredRuns {
 public:
  // The arrays are left unzeroed: each run sets what it reads, and a short
  // chain uses only the first few of their 18 KiB.
  explicit ScatteredRuns(const PositionedFile& file) noexcept : file_(file) {}  // NOLINT(*-member-init)

  LandedRun read(const RunShape& run) {
    const std::uint64_t payload_per_block = run.block_size - kLinkSize;
    // Every block as if full, then the last one trimmed: no branch per block.
    for (std::uint64_t k = 0; k < run.blocks; ++k) {
      pieces_[2 * k] = iovec{links_[k].data(), kLinkSize};
      pieces_[2 * k + 1] = iovec{run.out + k * payload_per_block, static_cast<std::size_t>(payload_per_block)};
    }
    pieces_[2 * run.blocks - 1].iov_len = static_cast<std::size_t>(run.last_payload);
    const auto got =
        read_scattered_at(file_, std::span(pieces_.data(), static_cast<std::size_t>(2 * run.blocks)), run.at);
    return LandedRun{got ? *got : 0, links_.front().data(), kLinkSize, false};
  }

 private:
  const PositionedFile& file_;
  std::array<std::array<std::uint8_t, kLinkSize>, kBlocksPerScatteredRun> links_;
  std::array<iovec, 2 * kBlocksPerScatteredRun> pieces_;
};

// Brent's cycle detection over the sequence of block offsets a walk visits:
// constant memory, and a loop is noticed within a small multiple of its length.
class LoopDetector {
 public:
  explicit LoopDetector(std::uint64_t start) noexcept : anchor_(start) {}

  // Takes the next offset of the walk; true when it repeats an earlier one.
  bool repeats(std::uint64_t offset) noexcept {
    if (offset == anchor_) return true;
    if (++steps_ == span_) {
      anchor_ = offset;
      span_ *= 2;
      steps_ = 0;
    }
    return false;
  }

 private:
  std::uint64_t anchor_;
  std::uint64_t span_ = 1;
  std::uint64_t steps_ = 0;
};

// Where a block-by-block walk starts: a block's offset and how many payload
// bytes the blocks before it gave.
struct WalkStart {
  std::uint64_t block;
  std::uint64_t filled;
};

// What the walk does with each piece of payload.
enum class WalkMode {
  Read,       // read it into the output
  CheckOnly,  // only check that the file holds it (nothing is allocated)
};

template <class File>
class ChainWalk {
 public:
  ChainWalk(const File& file, std::uint32_t block_size, std::uint32_t first_block, std::uint64_t size,
            std::vector<std::uint32_t>* blocks) noexcept
      : file_(file), block_size_(block_size), first_block_(first_block), size_(size), blocks_(blocks) {}

  // The walk as the format defines it, one link read and one payload read per
  // block. In Read mode the payload lands in `out` (size_ bytes).
  DatResult<void> walk(WalkStart start, WalkMode mode, std::uint8_t* out) const {
    std::uint64_t current = start.block;
    std::uint64_t filled = start.filled;
    // A chain can only go round for ever when a linked block adds nothing;
    // a check-only walk also watches for loops, which would make it deliver
    // bytes without end.
    const bool watch_loops = mode == WalkMode::CheckOnly || block_size_ == kLinkSize;
    LoopDetector loops(current);
    while (filled < size_) {
      std::array<std::uint8_t, kLinkSize> link_bytes{};
      if (auto read = file_.read_exact_at_compat(link_bytes, current); !read) return std::unexpected(read.error());
      const std::uint32_t link = format::load_block_link(link_bytes.data());
      note_block(current);
      const std::uint64_t payload_at = current + kLinkSize;
      if (payload_at > kLargestPayloadStart) {
        return std::unexpected(DatError::corruption(fmt::format(
            "block at offset {} has its payload beyond the 4 GiB range of block links", current)));
      }
      if (link != 0 && block_size_ < kLinkSize) {
        return std::unexpected(DatError::corruption(
            fmt::format("block size {} cannot hold the 4-byte link of a block", block_size_)));
      }
      const std::uint64_t piece = block_payload(link, block_size_, size_ - filled);
      if (auto taken = take_payload(mode, out, filled, payload_at, piece); !taken || link == 0) return taken;
      filled += piece;
      current = link;
      if (watch_loops && loops.repeats(current)) return loop_error(mode);
    }
    return {};
  }

  // The common case, fast: blocks that follow each other in the file. Runs
  // of adjacent blocks are read at once; then each block's link is checked
  // against the block assumed to follow, and its payload put in place. Needs
  // chain_read_slack bytes past `size_` in `buffer` unless the runs are read
  // scattered. Yields where the block-by-block walk must take over (nullopt
  // when the buffer is complete); any surprise (a link elsewhere, the end of
  // the file, a failed read) hands over at the first block not verified, so
  // results and errors are those of the walk.
  std::optional<WalkStart> read_contiguous(std::uint8_t* buffer) const {
    if constexpr (std::is_same_v<File, PositionedFile>) {
      if (reads_scattered<File>(block_size_)) {
        ScatteredRuns runs(file_);
        return read_runs(buffer, kBlocksPerScatteredRun, runs);
      }
    }
    InPlaceRuns<File> runs(file_);
    return read_runs(buffer, blocks_per_chunk(block_size_), runs);
  }

  // The walk without a buffer, for a size the file cannot hold: yields the
  // error the real walk would end with, or Corruption when it would succeed
  // (which only re-read or overlapping blocks allow).
  DatError oversize_error() const {
    auto walked = walk(WalkStart{first_block_, 0}, WalkMode::CheckOnly, nullptr);
    if (!walked) return std::move(walked.error());
    return DatError::corruption(too_large_text());
  }

 private:
  template <class Runs>
  std::optional<WalkStart> read_runs(std::uint8_t* buffer, std::uint64_t per_run, Runs& runs) const {
    const std::uint64_t payload_per_block = block_size_ - kLinkSize;
    const std::uint64_t block_count = (size_ + payload_per_block - 1) / payload_per_block;
    if (first_block_ + block_count * block_size_ > kLargestPayloadStart + 1) return WalkStart{first_block_, 0};

    for (std::uint64_t run_first = 0; run_first < block_count; run_first += per_run) {
      const std::uint64_t run_end = std::min(block_count, run_first + per_run);
      const LandedRun run = runs.read(RunShape{first_block_ + run_first * block_size_, run_end - run_first, block_size_,
                                               std::min(payload_per_block, size_ - (run_end - 1) * payload_per_block),
                                               buffer + run_first * payload_per_block});
      const std::uint64_t verified = run_first + verified_blocks(run, run_first, run_end, block_count);
      for (std::uint64_t index = run_first; index < verified; ++index) {
        note_block(first_block_ + index * block_size_);
        if (run.payloads_follow_links) {
          const std::uint64_t filled = index * payload_per_block;
          std::memmove(buffer + filled, run.first_link + (index - run_first) * run.link_stride + kLinkSize,
                       static_cast<std::size_t>(std::min(payload_per_block, size_ - filled)));
        }
      }
      if (verified < run_end) return WalkStart{first_block_ + verified * block_size_, verified * payload_per_block};
    }
    return std::nullopt;
  }

  // How many blocks of the run [run_first, run_end) from its start arrived
  // whole and link to the block after them; the chain's last block (number
  // block_count - 1) needs only to have arrived, as its link is never
  // followed.
  std::uint64_t verified_blocks(const LandedRun& run, std::uint64_t run_first, std::uint64_t run_end,
                                std::uint64_t block_count) const {
    const std::uint64_t blocks = run_end - run_first;
    const std::uint64_t payload_per_block = block_size_ - kLinkSize;
    const std::uint64_t last_payload = std::min(payload_per_block, size_ - (run_end - 1) * payload_per_block);
    // All but the run's last block are full, so they arrived whole when the
    // bytes reach their end; the last one only when all of the run did.
    const std::uint64_t span = (blocks - 1) * block_size_ + kLinkSize + last_payload;
    const std::uint64_t arrived = run.bytes >= span ? blocks : std::min(blocks - 1, run.bytes / block_size_);
    const std::uint64_t linked = run_end == block_count && arrived == blocks ? blocks - 1 : arrived;
    // Links to check in batches without an early exit, so that the
    // comparison runs over several links at once; the batch with a wrong link
    // is then searched one link at a time. Offsets fit 32 bits (see read_runs).
    const auto expected = [&](std::uint64_t k) {
      return static_cast<std::uint32_t>(first_block_ + (run_first + k + 1) * block_size_);
    };
    const auto link = [&](std::uint64_t k) { return load_link(run.first_link + k * run.link_stride); };
    std::uint64_t k = 0;
    for (; k + kLinkBatch <= linked; k += kLinkBatch) {
      std::uint32_t differs = 0;
      for (std::uint64_t j = k; j < k + kLinkBatch; ++j) differs |= link(j) ^ expected(j);
      if (differs != 0) break;
    }
    while (k < linked && link(k) == expected(k)) ++k;
    return k == linked ? arrived : k;
  }

  // Block offsets fit 32 bits: they come from links or from runs kept below 4 GiB.
  void note_block(std::uint64_t block) const {
    if (blocks_ != nullptr) blocks_->push_back(static_cast<std::uint32_t>(block));
  }

  DatResult<void> take_payload(WalkMode mode, std::uint8_t* out, std::uint64_t filled, std::uint64_t at,
                               std::uint64_t length) const {
    if (mode == WalkMode::CheckOnly) {
      if (at + length > file_.length()) return std::unexpected(IoError::unexpected_eof());
      return {};
    }
    auto read = file_.read_exact_at_compat(std::span(out + filled, static_cast<std::size_t>(length)), at);
    if (!read) return std::unexpected(read.error());
    return {};
  }

  DatResult<void> loop_error(WalkMode mode) const {
    if (mode == WalkMode::CheckOnly) return std::unexpected(DatError::corruption(too_large_text()));
    return std::unexpected(DatError::corruption(fmt::format(
        "block chain starting at offset {} loops through blocks that add no payload", first_block_)));
  }

  std::string too_large_text() const {
    return fmt::format("block chain starting at offset {} claims {} bytes, more than the {} bytes of the file",
                       first_block_, size_, file_.length());
  }

  const File& file_;
  std::uint32_t block_size_;
  std::uint32_t first_block_;
  std::uint64_t size_;
  std::vector<std::uint32_t>* blocks_;
};

}  // namespace

std::size_t chain_read_slack(std::uint32_t block_size, std::uint64_t size) {
  if (block_size <= kLinkSize) return 0;
  const std::uint64_t block_count = (size + block_size - kLinkSize - 1) / (block_size - kLinkSize);
  return static_cast<std::size_t>(kLinkSize * std::min(block_count, blocks_per_chunk(block_size)));
}

namespace {

// The spare bytes past `size` that runs of adjacent blocks read from a File
// need (none when they are read scattered).
template <class File>
std::size_t run_slack(std::uint32_t block_size, std::uint64_t size) {
  return reads_scattered<File>(block_size) ? 0 : chain_read_slack(block_size, size);
}

// read_chain_into over a PositionedFile or a ReadWindow.
template <class File>
DatResult<void> read_chain_through(const File& file, std::uint32_t block_size, std::uint32_t offset,
                                   std::uint64_t size, std::span<std::uint8_t> buffer,
                                   std::vector<std::uint32_t>* blocks) {
  if (size == 0) return {};
  const ChainWalk chain(file, block_size, offset, size, blocks);
  if (size > file.length()) return std::unexpected(chain.oversize_error());

  std::optional<WalkStart> rest = WalkStart{offset, 0};
  if (block_size > kLinkSize && buffer.size() >= size + run_slack<File>(block_size, size)) {
    rest = chain.read_contiguous(buffer.data());
  }
  if (!rest) return {};
  return chain.walk(*rest, WalkMode::Read, buffer.data());
}

}  // namespace

DatResult<void> read_chain_into(const PositionedFile& file, std::uint32_t block_size, std::uint32_t offset,
                                std::uint64_t size, std::span<std::uint8_t> buffer,
                                std::vector<std::uint32_t>* blocks) {
  return read_chain_through(file, block_size, offset, size, buffer, blocks);
}

DatResult<void> read_chain_into(const ReadWindow& file, std::uint32_t block_size, std::uint32_t offset,
                                std::uint64_t size, std::span<std::uint8_t> buffer) {
  return read_chain_through(file, block_size, offset, size, buffer, nullptr);
}

DatResult<std::vector<std::uint8_t>> read_chain(const PositionedFile& file, std::uint32_t block_size,
                                                std::uint32_t offset, std::uint32_t size,
                                                std::vector<std::uint32_t>* blocks) {
  if (size > file.length()) {
    return std::unexpected(ChainWalk(file, block_size, offset, size, blocks).oversize_error());
  }
  std::vector<std::uint8_t> data(size + run_slack<PositionedFile>(block_size, size));
  if (auto read = read_chain_into(file, block_size, offset, size, data, blocks); !read) {
    return std::unexpected(read.error());
  }
  data.resize(size);
  return data;
}

}  // namespace wrenfallow::dat
