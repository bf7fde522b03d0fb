#include "wrenfallow/dat/writer/header_fields.hpp"

namespace wrenfallow::dat::writer {

std::array<std::uint8_t, format::kHeaderSize> encode_header(const HeaderFields& fields, std::uint32_t root_offset,
                                                            std::uint32_t file_size) {
  // The stored fields are the base; the two the layout resolved replace its own.
  DatHeader stored = static_cast<const DatHeader&>(fields);
  stored.root_offset = root_offset;
  stored.file_size = file_size;
  return format::encode_header(stored);
}

}  // namespace wrenfallow::dat::writer
