#include "block_chain.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "format/block_link.hpp"
#include "io/io_error.hpp"
#include "io/read_window.hpp"

namespace wrenfallow::dat {
namespace {

constexpr std::uint64_t kLinkSize = format::kBlockLinkSize;
// Payload must start at an offset a 32-bit link could name.
constexpr std::uint64_t kLargestPayloadStart = 0xFFFF'FFFF;
// How much of a contiguous chain one read takes in: enough to make system
// calls rare, little enough to stay in cache until its payload is moved.
constexpr std::uint64_t kChunkBytes = std::uint64_t{128} * 1024;

std::uint64_t blocks_per_chunk(std::uint32_t block_size) {
  return std::max<std::uint64_t>(1, kChunkBytes / block_size);
}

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
      const std::uint64_t remaining = size_ - filled;
      if (link == 0) return take_payload(mode, out, filled, payload_at, remaining);

      if (block_size_ < kLinkSize) {
        return std::unexpected(DatError::corruption(
            fmt::format("block size {} cannot hold the 4-byte link of a block", block_size_)));
      }
      const std::uint64_t piece = std::min<std::uint64_t>(remaining, block_size_ - kLinkSize);
      if (auto taken = take_payload(mode, out, filled, payload_at, piece); !taken) return taken;
      filled += piece;
      current = link;
      if (watch_loops && loops.repeats(current)) return loop_error(mode);
    }
    return {};
  }

  // The common case, fast: blocks that follow each other in the file. A run
  // of up to blocks_per_chunk blocks is read with one positioned read straight
  // into the buffer, where its first payload belongs; then each block's link
  // is checked against the block assumed to follow and its payload moved down
  // over the links before it. Needs chain_read_slack bytes past `size_` in
  // `buffer`. Yields where the block-by-block walk must take over (nullopt
  // when the buffer is complete); any surprise (a link elsewhere, the end of
  // the file, a failed read) hands over at the first block not verified, so
  // results and errors are those of the walk.
  std::optional<WalkStart> read_contiguous(std::uint8_t* buffer) const {
    const std::uint64_t payload_per_block = block_size_ - kLinkSize;
    const std::uint64_t block_count = (size_ + payload_per_block - 1) / payload_per_block;
    if (first_block_ + block_count * block_size_ > kLargestPayloadStart + 1) return WalkStart{first_block_, 0};

    const std::uint64_t per_chunk = blocks_per_chunk(block_size_);
    for (std::uint64_t chunk_first = 0; chunk_first < block_count; chunk_first += per_chunk) {
      const std::uint64_t chunk_end = std::min(block_count, chunk_first + per_chunk);
      const std::uint64_t last_payload = std::min(payload_per_block, size_ - (chunk_end - 1) * payload_per_block);
      const std::uint64_t span = (chunk_end - chunk_first - 1) * block_size_ + kLinkSize + last_payload;
      std::uint8_t* const landing = buffer + chunk_first * payload_per_block;
      const auto got = file_.read_at_most(std::span(landing, static_cast<std::size_t>(span)),
                                          first_block_ + chunk_first * block_size_);
      const std::uint64_t got_bytes = got ? *got : 0;

      for (std::uint64_t index = chunk_first; index < chunk_end; ++index) {
        const WalkStart here{first_block_ + index * block_size_, index * payload_per_block};
        const std::uint8_t* const block = landing + (index - chunk_first) * block_size_;
        const std::uint64_t payload = std::min(payload_per_block, size_ - here.filled);
        if (static_cast<std::uint64_t>(block - landing) + kLinkSize + payload > got_bytes) return here;
        // The last block's link is never followed, whatever it holds.
        const bool last = index + 1 == block_count;
        if (!last && format::load_block_link(block) != here.block + block_size_) return here;
        note_block(here.block);
        std::memmove(buffer + here.filled, block + kLinkSize, static_cast<std::size_t>(payload));
      }
    }
    return std::nullopt;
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

// read_chain_into over a PositionedFile or a ReadWindow.
template <class File>
DatResult<void> read_chain_through(const File& file, std::uint32_t block_size, std::uint32_t offset,
                                   std::uint64_t size, std::span<std::uint8_t> buffer,
                                   std::vector<std::uint32_t>* blocks) {
  if (size == 0) return {};
  const ChainWalk chain(file, block_size, offset, size, blocks);
  if (size > file.length()) return std::unexpected(chain.oversize_error());

  std::optional<WalkStart> rest = WalkStart{offset, 0};
  if (block_size > kLinkSize && buffer.size() >= size + chain_read_slack(block_size, size)) {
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
  std::vector<std::uint8_t> data(size + chain_read_slack(block_size, size));
  if (auto read = read_chain_into(file, block_size, offset, size, data, blocks); !read) {
    return std::unexpected(read.error());
  }
  data.resize(size);
  return data;
}

}  // namespace wrenfallow::dat
