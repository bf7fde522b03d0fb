/*
 * Checks entries' stored and decoded bytes and turns each fault into a Problem for the check scan.
 * decode_compressed compares the length declared in the first four bytes with what the
 * decompressor produced and consumed. check_dual_did_mapper decodes a record, then compares its id
 * and its final read position with the entry.
 */
#include "entry_checks.hpp"

#include <fmt/format.h>

#include <wrenfallow/dat/file_type/dual_did_mapper.hpp>
#include <wrenfallow/dat/io/byte_cursor.hpp>
#include <wrenfallow/dat/utils/decompress.hpp>

#include "entry_id.hpp"

namespace archive_tool {
namespace {

constexpr std::size_t kDeclaredLengthBytes = 4;

}  // namespace

DecodedEntry decode_compressed(std::uint32_t id, std::span<const std::uint8_t> stored) {
  if (stored.size() < kDeclaredLengthBytes) {
    // Too short to hold the length: the stored bytes themselves are returned as the content,
    // together with the problem.
    return {{stored.begin(), stored.end()},
            Problem{ProblemKind::Decompress, id,
                    fmt::format("{} stored bytes cannot hold the 4-byte declared length", stored.size())}};
  }
  wrenfallow::dat::ByteCursor length_field(stored);
  const std::uint32_t declared = length_field.read_u32_le().value_or(0);  // four bytes are there
  // The decompressor receives the whole stored span, length field included. The declared value
  // read above serves only for comparison.
  wrenfallow::dat::LrsDecodeResult decoded = wrenfallow::dat::decompress_lrs_counted(stored);
  DecodedEntry result{std::move(decoded.output), std::nullopt};
  // A size mismatch is reported instead of leftover bytes. For example, declared 100 and decoded
  // 100 from 90 of 96 stored bytes gives the second message instead.
  if (result.content.size() != declared) {
    result.problem = Problem{ProblemKind::Decompress, id,
                             fmt::format("decodes to {} bytes, not the declared {} (stream stops after {} of {} "
                                         "stored bytes)",
                                         result.content.size(), declared, decoded.consumed, stored.size())};
  } else if (decoded.consumed != stored.size()) {
    result.problem = Problem{ProblemKind::Decompress, id,
                             fmt::format("decodes its declared {} bytes from {} of its {} stored bytes", declared,
                                         decoded.consumed, stored.size())};
  }
  return result;
}

void check_dual_did_mapper(std::uint32_t id, std::span<const std::uint8_t> content, std::vector<Problem>& problems) {
  wrenfallow::dat::ByteCursor cursor(content);
  const auto record = wrenfallow::dat::DualDidMapper::read_le(cursor);
  if (!record) {
    // A record that does not decode yields one problem and returns, since there is no id or
    // position to compare.
    problems.push_back({ProblemKind::Record, id, fmt::format("does not decode: {}", record.error().display())});
    return;
  }
  if (record->id != id) {
    problems.push_back({ProblemKind::Record, id, fmt::format("names {}, not its own id", format_entry_id(record->id))});
  }
  // position() counts the bytes the record consumed; for example, 40 read of 48 reports 8 unread.
  if (cursor.position() != content.size()) {
    problems.push_back({ProblemKind::Record, id,
                        fmt::format("leaves {} of its {} bytes unread", content.size() - cursor.position(),
                                    content.size())});
  }
}

}  // namespace archive_tool
