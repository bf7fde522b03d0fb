#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

#include "wrenfallow/dat/writer/directory_node.hpp"
#include "wrenfallow/dat/writer/location.hpp"
#include "wrenfallow/dat/writer/write_error.hpp"

namespace wrenfallow::dat::writer::detail {

// Turns a place into the number written for it, once the layout is known.
using ResolveLocation = std::function<std::expected<std::uint32_t, WriteError>(const Location&)>;

// The format::kNodeBytes bytes of `node`: branches, entry count, the records, then
// zeros in the unused record slots. Fails when a place cannot be resolved or
// more than format::kEntryCapacity records are stored.
std::expected<std::vector<std::uint8_t>, WriteError> encode_node(const DirectoryNode& node,
                                                                 const ResolveLocation& resolve);

}  // namespace wrenfallow::dat::writer::detail
