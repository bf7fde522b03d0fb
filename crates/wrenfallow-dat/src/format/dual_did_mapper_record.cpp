#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"

#include <algorithm>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "format/dual_did_mapper_record.hpp"
#include "format/pstring.hpp"
#include "wrenfallow/dat/text/decode.hpp"

namespace wrenfallow::dat {
namespace {

using format::kIdEntrySize;
using format::kMinNameEntrySize;

std::unexpected<ReadError> fail(IoError error) {
  return std::unexpected(ReadError::plain(std::move(error)));
}

// Reserves room for `count` entries, but never for more than the remaining
// input could hold, so a damaged count cannot demand memory the record could
// never fill. The reservation only saves rehashing: if it cannot be made,
// decoding goes on without it.
template <class Map>
void reserve_within_input(Map& map, std::uint32_t count, std::size_t remaining,
                          std::size_t min_entry_size) {
  const std::size_t reachable = std::min<std::size_t>(count, remaining / min_entry_size);
  try {
    map.reserve(reachable);
  } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): the reservation is a hint
  } catch (const std::length_error&) {  // NOLINT(bugprone-empty-catch): the reservation is a hint
  }
}

std::expected<format::MapHeader, ReadError> read_map_header(ByteCursor& reader) {
  auto header = format::read_map_header(reader);
  if (!header) return fail(std::move(header.error()));
  return *header;
}

std::expected<void, ReadError> read_id_map(ByteCursor& reader, std::uint8_t& numbering_type,
                                           DualDidMapper::IdMap& map) {
  const auto header = read_map_header(reader);
  if (!header) return std::unexpected(header.error());
  numbering_type = header->numbering_type;

  // Id entries have a fixed size, so one bounds check covers all of them: too
  // few bytes means the record ends inside this map whichever entry it is.
  // Dividing first keeps the size computation from overflowing.
  if (header->count > reader.remaining() / kIdEntrySize) return fail(IoError::unexpected_eof());
  reserve_within_input(map, header->count, reader.remaining(), kIdEntrySize);
  const auto entries = reader.take(std::size_t{header->count} * kIdEntrySize);
  if (!entries) return fail(entries.error());
  for (std::size_t offset = 0; offset < entries->size(); offset += kIdEntrySize) {
    const std::uint8_t* entry = entries->data() + offset;
    map.insert_or_assign(format::load_u32(entry), format::load_u32(entry + 4));
  }
  return {};
}

std::expected<void, ReadError> read_name_map(ByteCursor& reader, std::uint8_t& numbering_type,
                                             DualDidMapper::NameMap& map) {
  const auto header = read_map_header(reader);
  if (!header) return std::unexpected(header.error());
  numbering_type = header->numbering_type;
  reserve_within_input(map, header->count, reader.remaining(), kMinNameEntrySize);

  for (std::uint32_t i = 0; i < header->count; ++i) {
    const auto key = reader.read_u32_le();
    if (!key) return fail(key.error());
    const auto name = format::read_pstring_bytes(reader);
    if (!name) return fail(name.error());
    // The text is written once, straight into the map's own string: a new
    // key gets an empty one, a repeated key has its old text replaced.
    decode_text_into(*name, map.try_emplace(*key).first->second);
  }
  return {};
}

std::expected<DualDidMapper, ReadError> read_record(ByteCursor& reader) {
  DualDidMapper record;
  const auto id = reader.read_u32_le();
  if (!id) return fail(id.error());
  record.id = *id;

  if (auto r = read_id_map(reader, record.client_id_numbering_type, record.client_enum_to_id); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = read_name_map(reader, record.client_name_numbering_type, record.client_enum_to_name);
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = read_id_map(reader, record.server_id_numbering_type, record.server_enum_to_id); !r) {
    return std::unexpected(std::move(r.error()));
  }
  if (auto r = read_name_map(reader, record.server_name_numbering_type, record.server_enum_to_name);
      !r) {
    return std::unexpected(std::move(r.error()));
  }
  return record;
}

}  // namespace

std::expected<DualDidMapper, ReadError> DualDidMapper::read_le(ByteCursor& reader) {
  const std::size_t start = reader.position();
  auto record = read_record(reader);
  if (!record) reader.set_position(start);
  return record;
}

}  // namespace wrenfallow::dat
