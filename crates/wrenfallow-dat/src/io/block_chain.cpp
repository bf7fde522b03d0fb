#include "block_chain.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "format/block_link.hpp"
#include "io/io_error.hpp"
#include "io/read_window.hpp"

namespace wrenfallow::dat {
namespace {

constexpr std::uint64_t kLinkSize = format::kBlockLinkSize;
// Payload must start at an offset a 32-bit link could name.
constexpr std::uint64_t kLargestPayloadStart = 0xFFFF'FFFF;
// Runs of adjacent blocks are read in one of two ways. Into a caller's
// buffer (InPlaceRuns), a run of at most this many bytes is read at once:
// enough to make system calls rare, little enough to stay in cache until its
// payload is moved.
constexpr std::uint64_t kChunkBytes = std::uint64_t{1024} * 1024;
// Into a new buffer (AppendedRuns), runs go through a scratch buffer of about
// this many bytes. Measured on 1 MiB chains of 1024-byte blocks: runs of 256
// to 512 KiB cost about the same; runs of 128 KiB or less cost more (each
// system call costs 1-2 us here); one run of the whole chain cost a hundred
// times more, as its scratch and the result together made the allocator take
// fresh pages, each a page fault, on every call.
constexpr std::uint64_t kAppendedRunBytes = std::uint64_t{384} * 1024;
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

// A run of adjacent blocks to read: `blocks` blocks from file offset `at`,
// each giving `payload_per_block` bytes except the last, which gives
// `last_payload`; the chain's payload bytes before the run number `filled`.
struct RunShape {
  std::uint64_t at;
  std::uint64_t blocks;
  std::uint32_t block_size;
  std::uint64_t last_payload;
  std::uint64_t filled;

  // The run's bytes in the file, links included.
  std::uint64_t span() const { return (blocks - 1) * block_size + kLinkSize + last_payload; }
  std::uint64_t payload(std::uint64_t k) const { return k + 1 == blocks ? last_payload : block_size - kLinkSize; }
};

// What reading a run gave: how many of its bytes arrived (in file order,
// links included; fewer than asked at the end of the file or after a failed
// read), and where the k-th block's link is (at first_link + k * link_stride).
struct LandedRun {
  std::uint64_t bytes;
  const std::uint8_t* first_link;
  std::uint64_t link_stride;
};

// Each way of reading runs has `read`, which reads a run, and `keep`, which
// puts the payloads of its first `count` blocks, verified, in the output.

// Reads a run with one plain read into the output as it lies in the file,
// from where its first payload belongs; the payloads are moved down over the
// links afterwards, which needs chain_read_slack spare bytes past the output.
template <class File>
class InPlaceRuns {
 public:
  InPlaceRuns(const File& file, std::uint8_t* out) noexcept : file_(file), out_(out) {}

  LandedRun read(const RunShape& run) const {
    const auto got = file_.read_at_most(std::span(out_ + run.filled, static_cast<std::size_t>(run.span())), run.at);
    return LandedRun{got ? *got : 0, out_ + run.filled, run.block_size};
  }

  void keep(const RunShape& run, const LandedRun& landed, std::uint64_t count) const {
    for (std::uint64_t k = 0; k < count; ++k) {
      std::memmove(out_ + run.filled + k * (run.block_size - kLinkSize), landed.first_link + k * landed.link_stride + kLinkSize,
                   static_cast<std::size_t>(run.payload(k)));
    }
  }

 private:
  const File& file_;
  std::uint8_t* out_;
};

// Reads a run with one plain read into a scratch buffer and appends each
// payload to the output vector, which so grows from empty without first
// being zeroed. Measured on 1 MiB chains, about 1.3 times the cost of zeroing
// a buffer and reading the bytes into it with one call, where a zeroed output
// filled by a scattered read that puts each payload in place (the system pays
// for each of its pieces) took 1.5-1.6 times, and one read in place with the
// payloads moved down over the links (blocks of 256) 1.6-1.7 times.
template <class File>
class AppendedRuns {
 public:
  // `scratch` must hold the span of every run read.
  AppendedRuns(const File& file, std::span<std::uint8_t> scratch, std::vector<std::uint8_t>& out) noexcept
      : file_(file), scratch_(scratch), out_(out) {}

  LandedRun read(const RunShape& run) const {
    const auto got = file_.read_at_most(scratch_.first(static_cast<std::size_t>(run.span())), run.at);
    return LandedRun{got ? *got : 0, scratch_.data(), run.block_size};
  }

  void keep(const RunShape& run, const LandedRun& landed, std::uint64_t count) const {
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint8_t* const payload = landed.first_link + k * landed.link_stride + kLinkSize;
      out_.insert(out_.end(), payload, payload + run.payload(k));
    }
  }

 private:
  const File& file_;
  std::span<std::uint8_t> scratch_;
  std::vector<std::uint8_t>& out_;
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
  // chain_read_slack bytes past `size_` in `buffer`. Yields where the
  // block-by-block walk must take over (nullopt when the buffer is complete);
  // any surprise (a link elsewhere, the end of the file, a failed read) hands
  // over at the first block not verified, so results and errors are those of
  // the walk.
  std::optional<WalkStart> read_contiguous(std::span<std::uint8_t> buffer) const {
    InPlaceRuns<File> runs(file_, buffer.data());
    return read_runs(blocks_per_chunk(block_size_), runs);
  }

  // read_contiguous into an output that grows: appends to `out` (empty) the
  // payload of each block it verified, so that the walk takes over at
  // out.size() payload bytes.
  std::optional<WalkStart> append_contiguous(std::vector<std::uint8_t>& out) const {
    const std::uint64_t block_count = blocks_for(size_);
    if (!within_links(block_count)) return WalkStart{first_block_, 0};
    // Runs of equal length, so that none is a short one costing a system
    // call of its own; the first is the longest.
    const std::uint64_t runs = (block_count * block_size_ + kAppendedRunBytes - 1) / kAppendedRunBytes;
    const std::uint64_t per_run = (block_count + runs - 1) / runs;
    const auto scratch_bytes = static_cast<std::size_t>(run_shape(0, per_run, block_count).span());
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(scratch_bytes);
    AppendedRuns<File> appended(file_, std::span(scratch.get(), scratch_bytes), out);
    return read_runs(per_run, appended);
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
  // Blocks of full size (block_size_ >= 5) that hold `size` payload bytes.
  std::uint64_t blocks_for(std::uint64_t size) const {
    const std::uint64_t payload_per_block = block_size_ - kLinkSize;
    return (size + payload_per_block - 1) / payload_per_block;
  }

  // Whether the chain's blocks, laid one after another, stay where 32-bit
  // links can name them (else the walk reads it, and fails where it must).
  bool within_links(std::uint64_t block_count) const {
    return first_block_ + block_count * block_size_ <= kLargestPayloadStart + 1;
  }

  // The run of at most `per_run` blocks that starts with block `run_first`.
  RunShape run_shape(std::uint64_t run_first, std::uint64_t per_run, std::uint64_t block_count) const {
    const std::uint64_t payload_per_block = block_size_ - kLinkSize;
    const std::uint64_t run_end = std::min(block_count, run_first + per_run);
    return RunShape{first_block_ + run_first * block_size_, run_end - run_first, block_size_,
                    std::min(payload_per_block, size_ - (run_end - 1) * payload_per_block),
                    run_first * payload_per_block};
  }

  template <class Runs>
  std::optional<WalkStart> read_runs(std::uint64_t per_run, Runs& runs) const {
    const std::uint64_t block_count = blocks_for(size_);
    if (!within_links(block_count)) return WalkStart{first_block_, 0};
    for (std::uint64_t run_first = 0; run_first < block_count; run_first += per_run) {
      const RunShape shape = run_shape(run_first, per_run, block_count);
      const LandedRun run = runs.read(shape);
      const std::uint64_t verified = verified_blocks(shape, run, run_first + shape.blocks == block_count);
      if (blocks_ != nullptr) {
        for (std::uint64_t k = 0; k < verified; ++k) note_block(shape.at + k * block_size_);
      }
      runs.keep(shape, run, verified);
      if (verified < shape.blocks) {
        return WalkStart{shape.at + verified * block_size_, shape.filled + verified * (block_size_ - kLinkSize)};
      }
    }
    return std::nullopt;
  }

  // How many blocks of the run, from its start, arrived whole and link to
  // the block after them; the chain's last block (when the run `ends_chain`)
  // needs only to have arrived, as its link is never followed.
  static std::uint64_t verified_blocks(const RunShape& shape, const LandedRun& run, bool ends_chain) {
    // All but the run's last block are full, so they arrived whole when the
    // bytes reach their end; the last one only when all of the run did.
    const std::uint64_t arrived =
        run.bytes >= shape.span() ? shape.blocks : std::min(shape.blocks - 1, run.bytes / shape.block_size);
    const std::uint64_t linked = ends_chain && arrived == shape.blocks ? shape.blocks - 1 : arrived;
    // Links are checked in batches without an early exit, so that the
    // comparison runs over several links at once; the batch with a wrong link
    // is then searched one link at a time. Offsets fit 32 bits (within_links).
    const auto expected = [&](std::uint64_t k) {
      return static_cast<std::uint32_t>(shape.at + (k + 1) * shape.block_size);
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

DatResult<void> read_chain_into(const ReadWindow& file, std::uint32_t block_size, std::uint32_t offset,
                                std::uint64_t size, std::span<std::uint8_t> buffer) {
  if (size == 0) return {};
  const ChainWalk chain(file, block_size, offset, size, nullptr);
  if (size > file.length()) return std::unexpected(chain.oversize_error());

  std::optional<WalkStart> rest = WalkStart{offset, 0};
  if (block_size > kLinkSize && buffer.size() >= size + chain_read_slack(block_size, size)) {
    rest = chain.read_contiguous(buffer);
  }
  if (!rest) return {};
  return chain.walk(*rest, WalkMode::Read, buffer.data());
}

DatResult<std::vector<std::uint8_t>> read_chain(const PositionedFile& file, std::uint32_t block_size,
                                                std::uint32_t offset, std::uint32_t size,
                                                std::vector<std::uint32_t>* blocks) {
  const ChainWalk chain(file, block_size, offset, size, blocks);
  if (size > file.length()) return std::unexpected(chain.oversize_error());
  std::vector<std::uint8_t> data;
  std::optional<WalkStart> rest = WalkStart{offset, 0};
  if (size != 0 && block_size > kLinkSize) {
    data.reserve(size);
    rest = chain.append_contiguous(data);
  }
  if (rest) {
    // The walk goes on where the runs stopped; only what it reads is zeroed first.
    data.resize(size);
    if (auto walked = chain.walk(*rest, WalkMode::Read, data.data()); !walked) return std::unexpected(walked.error());
  }
  return data;
}

}  // namespace wrenfallow::dat
