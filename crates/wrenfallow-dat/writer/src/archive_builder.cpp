/*
 * Collects chain definitions in chains_, where a ChainRef is simply the index reserve_chain handed
 * out, and turns them into archive bytes in one build pass. Defining steps never fail outright:
 * they record only the first mistake, and build reports it before anything else. build sizes every
 * chain, lets detail::lay_out place the blocks, then writes filler, node and payload blocks and
 * finally the header. Each Location is resolved through PlacementResolver only once all offsets
 * are known.
 */
#include "wrenfallow/dat/writer/archive_builder.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "chain_layout.hpp"
#include "node_encoding.hpp"
#include "wrenfallow/dat/writer/lzss_encoder.hpp"

namespace wrenfallow::dat::writer {
namespace {

// Upper bound for the file length and for any resolved value: 4 GiB minus one, so every offset and
// the file size fit a uint32.
constexpr std::uint64_t kMaxFileLength = std::numeric_limits<std::uint32_t>::max();

WriteError chain_error(ChainRef chain, const std::string& what) {
  return WriteError{"chain " + std::to_string(chain.index) + ": " + what};
}

// Block offsets of every chain, once placed, and the file's length: all a
// place needs to become a number.
class PlacementResolver {
 public:
  PlacementResolver(const std::vector<std::vector<std::uint64_t>>& offsets, std::uint64_t file_length)
      : offsets_(offsets), file_length_(file_length) {}

  // The signed delta is added to the base in 64 bits; a result below zero or above kMaxFileLength
  // fails instead of wrapping. For example, a chain at 1024 moved by plus(-2000) gives -976 and
  // fails.
  std::expected<std::uint32_t, WriteError> operator()(const Location& location) const {
    auto base = base_of(location.target());
    if (!base) return std::unexpected(base.error());
    std::int64_t value = 0;
    if (__builtin_add_overflow(static_cast<std::int64_t>(*base), location.delta(), &value) || value < 0 ||
        static_cast<std::uint64_t>(value) > kMaxFileLength) {
      return std::unexpected(WriteError{"a place moved by " + std::to_string(location.delta()) +
                                        " bytes does not fit 32 bits"});
    }
    return static_cast<std::uint32_t>(value);
  }

 private:
  std::expected<std::uint64_t, WriteError> base_of(const Location::Target& target) const {
    if (const auto* raw = std::get_if<Location::Raw>(&target)) return raw->value;
    // End of file is the laid-out length, not the header's file_size override, so it stays the
    // true length even when the header states another.
    if (std::holds_alternative<Location::EndOfFile>(target)) return file_length_;
    const auto& block = std::get<Location::Block>(target);
    // A ref from another builder, or a block number past the chain's length, fails here instead of
    // indexing out of range.
    if (block.chain.index >= offsets_.size()) {
      return std::unexpected(chain_error(block.chain, "no such chain in this builder"));
    }
    const auto& chain_offsets = offsets_[block.chain.index];
    if (block.block >= chain_offsets.size()) {
      return std::unexpected(chain_error(block.chain, "has no block " + std::to_string(block.block)));
    }
    return chain_offsets[block.block];
  }

  const std::vector<std::vector<std::uint64_t>>& offsets_;
  std::uint64_t file_length_;
};

// A node always takes kNodeBytes whatever it holds. An undefined chain would also land here, but
// build rejects those before calling this.
std::uint64_t payload_size_of(const std::variant<std::monostate, std::vector<std::uint8_t>, DirectoryNode>& content) {
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&content)) return bytes->size();
  return format::kNodeBytes;
}

}  // namespace

ArchiveBuilder::ArchiveBuilder(HeaderFields header) : header_(std::move(header)) {}

// Later mistakes are dropped, so build reports the earliest cause.
void ArchiveBuilder::remember(WriteError error) {
  if (!first_error_) first_error_ = std::move(error);
}

ChainRef ArchiveBuilder::reserve_chain() {
  chains_.emplace_back();
  return ChainRef{static_cast<std::uint32_t>(chains_.size() - 1)};
}

void ArchiveBuilder::define(ChainRef chain, ChainDefinition definition) {
  if (chain.index >= chains_.size()) return remember(chain_error(chain, "no such chain in this builder"));
  ChainDefinition& slot = chains_[chain.index];
  // Only a slot still in monostate can be defined; a second define keeps the first definition and
  // records an error.
  if (!std::holds_alternative<std::monostate>(slot.content)) return remember(chain_error(chain, "defined twice"));
  // An unset max_blocks compares unequal to 0 and passes.
  if (definition.options.max_blocks == 0u) return remember(chain_error(chain, "max_blocks must be at least 1"));
  // An oversized node leaves the slot reserved, but build stops at first_error_ before it would
  // report the chain as undefined.
  if (const auto* node = std::get_if<DirectoryNode>(&definition.content); node != nullptr && node->entries.size() > format::kEntryCapacity) {
    remember(chain_error(chain, "a directory node stores at most 61 entry records, not " +
                                    std::to_string(node->entries.size())));
    return;
  }
  slot = std::move(definition);
}

void ArchiveBuilder::define_chain(ChainRef chain, std::vector<std::uint8_t> payload, ChainOptions options) {
  define(chain, ChainDefinition{std::move(payload), std::move(options)});
}

void ArchiveBuilder::define_node(ChainRef chain, DirectoryNode node, ChainOptions options) {
  define(chain, ChainDefinition{std::move(node), std::move(options)});
}

ChainRef ArchiveBuilder::add_chain(std::vector<std::uint8_t> payload, ChainOptions options) {
  const ChainRef chain = reserve_chain();
  define_chain(chain, std::move(payload), std::move(options));
  return chain;
}

ChainRef ArchiveBuilder::add_node(DirectoryNode node, ChainOptions options) {
  const ChainRef chain = reserve_chain();
  define_node(chain, std::move(node), std::move(options));
  return chain;
}

EntryRecord ArchiveBuilder::add_entry(const Entry& entry) {
  std::vector<std::uint8_t> stored;
  if (entry.compressed) {
    auto compressed = compress_entry(entry.content);
    if (compressed) {
      stored = std::move(*compressed);
    } else {
      remember(compressed.error());
    }
  } else {
    stored = entry.content;
  }
  if (stored.size() > kMaxFileLength) remember(WriteError{"an entry of 4 GiB or more cannot record its size"});

  EntryRecord record;
  // Flags default to 1 only for compressed entries. Size defaults to the stored length, which for
  // a compressed entry includes its 4-byte length prefix.
  record.bit_flags = entry.bit_flags.value_or(entry.compressed ? 1u : 0u);
  record.id = entry.id;
  record.size = entry.size.value_or(static_cast<std::uint32_t>(stored.size()));
  record.timestamp = entry.timestamp;
  record.version = entry.version;
  record.offset = add_chain(std::move(stored), entry.chain);
  return record;
}

std::expected<ArchiveImage, WriteError> ArchiveBuilder::build() const {
  if (first_error_) return std::unexpected(*first_error_);
  const std::uint32_t block_size = layout_block_size_.value_or(header_.block_size);
  // Each block spends 4 bytes on its link, so 5 is the smallest size that leaves one payload byte.
  if (block_size < 5) {
    return std::unexpected(WriteError{"blocks of " + std::to_string(block_size) +
                                      " bytes carry no payload; lay out with at least 5"});
  }
  std::vector<detail::ChainShape> shapes;
  for (std::uint32_t i = 0; i < chains_.size(); ++i) {
    const ChainDefinition& chain = chains_[i];
    if (std::holds_alternative<std::monostate>(chain.content)) {
      return std::unexpected(chain_error(ChainRef{i}, "reserved but never defined"));
    }
    // Shapes share chains_' indexes, so layout->plans[i] and offsets[i] belong to ChainRef{i}.
    shapes.push_back({payload_size_of(chain.content), chain.options.order, chain.options.max_blocks});
  }
  auto layout = detail::lay_out(shapes, block_size);
  if (!layout) return std::unexpected(layout.error());
  const PlacementResolver resolve(layout->offsets, layout->file_length);

  ArchiveImage image;
  // The image starts zeroed, so space nothing claims stays zero; filler runs from the layout are
  // painted before any chain is written.
  image.bytes.assign(layout->file_length, 0);
  for (const auto& filler : layout->fillers) {
    std::fill_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(filler.offset), filler.length, detail::kFillerByte);
  }
  for (std::uint32_t i = 0; i < chains_.size(); ++i) {
    const ChainDefinition& chain = chains_[i];
    std::vector<std::uint8_t> encoded_node;
    // Nodes are encoded only now because their branches and entry offsets are Locations that need
    // every chain's offsets.
    if (const auto* node = std::get_if<DirectoryNode>(&chain.content)) {
      auto bytes = detail::encode_node(*node, resolve);
      if (!bytes) return std::unexpected(chain_error(ChainRef{i}, bytes.error().message));
      encoded_node = std::move(*bytes);
    }
    const auto* raw = std::get_if<std::vector<std::uint8_t>>(&chain.content);
    auto last_link = resolve(chain.options.last_link);
    if (!last_link) return std::unexpected(chain_error(ChainRef{i}, last_link.error().message));
    detail::write_blocks(raw != nullptr ? *raw : encoded_node, layout->plans[i], layout->offsets[i], *last_link, image.bytes);
    // Placements are pushed in chain index order, so image.chains lines up with ChainRef::index as
    // offset_of expects.
    image.chains.push_back(ChainPlacement{{layout->offsets[i].begin(), layout->offsets[i].end()}});
  }

  // Without a root_offset the header points at 0, an empty directory.
  auto root = resolve(header_.root_offset.value_or(Location{}));
  if (!root) return std::unexpected(WriteError{"header root offset: " + root.error().message});
  image.root_offset = *root;
  const std::uint32_t file_size = header_.file_size.value_or(static_cast<std::uint32_t>(layout->file_length));
  const auto header = encode_header(header_, *root, file_size);
  // The header is written last, over the zeroed bytes at kDatHeaderOffset, after every chain is in
  // place.
  std::ranges::copy(header, image.bytes.begin() + kDatHeaderOffset);
  return image;
}

}  // namespace wrenfallow::dat::writer
