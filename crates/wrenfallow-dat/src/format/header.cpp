/*
 * Reads and writes the 80-byte archive header, with the read and the encoding both driven by the
 * same field table, kDatHeaderRecord.
 */
#include "format/header.hpp"

namespace wrenfallow::dat::format {

std::expected<DatHeader, ReadError> read_header(FileSource& source) {
  return read_record<kDatHeaderRecord>(source);
}

std::array<std::uint8_t, kHeaderSize> encode_header(const DatHeader& header) {
  std::array<std::uint8_t, kHeaderSize> out{};
  encode_record<kDatHeaderRecord>(header, out.data());
  return out;
}

}  // namespace wrenfallow::dat::format
