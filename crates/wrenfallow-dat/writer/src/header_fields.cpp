#include "wrenfallow/dat/writer/header_fields.hpp"

#include <algorithm>

#include "le_bytes.hpp"

namespace wrenfallow::dat::writer {

std::array<std::uint8_t, kHeaderSize> encode_header(const HeaderFields& fields, std::uint32_t root_offset,
                                                    std::uint32_t file_size) {
  std::array<std::uint8_t, kHeaderSize> out{};
  std::uint8_t* at = out.data();
  const auto put = [&at](std::uint32_t value) {
    detail::store_u32_le(at, value);
    at += 4;
  };
  put(fields.magic);
  put(fields.block_size);
  put(file_size);
  put(fields.dataset);
  put(fields.subset);
  put(fields.free_head);
  put(fields.free_tail);
  put(fields.free_count);
  put(root_offset);
  put(fields.new_lru);
  put(fields.old_lru);
  put(fields.use_lru);
  put(fields.master_map_id);
  put(fields.engine_version);
  put(fields.game_version);
  at = std::ranges::copy(fields.version_string, at).out;
  put(fields.version_minor);
  return out;
}

}  // namespace wrenfallow::dat::writer
