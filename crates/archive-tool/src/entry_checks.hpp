#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <wrenfallow/dat/lib.hpp>

#include "problem.hpp"

namespace archive_tool {

// Checks the stored bytes of a compressed entry: a 4-byte declared length,
// then a stream that decodes to exactly that many bytes using exactly the
// stored bytes. Yields the decoded content, or the `decompress` problem.
struct DecodedEntry {
  std::vector<std::uint8_t> content;
  std::optional<Problem> problem;
};
DecodedEntry decode_compressed(std::uint32_t id, std::span<const std::uint8_t> stored);

// Checks a DualDidMapper entry's content: it decodes, names `id`, and is
// read to its last byte. Appends one `record` problem for each fault.
void check_dual_did_mapper(std::uint32_t id, std::span<const std::uint8_t> content, std::vector<Problem>& problems);

}  // namespace archive_tool
