#include "wrenfallow/dat/writer/header_fields.hpp"

namespace wrenfallow::dat::writer {

std::array<std::uint8_t, format::kHeaderSize> encode_header(const HeaderFields& fields, std::uint32_t root_offset,
                                                            std::uint32_t file_size) {
  DatHeader stored = fields;
  stored.root_offset = root_offset;
  stored.file_size = file_size;
  return format::encode_header(stored);
}

}  // namespace wrenfallow::dat::writer
