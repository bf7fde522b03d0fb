// Lists the DualDidMapper records of an archive and decodes the first one.
//
//   list_dual_did_mappers ARCHIVE
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>
#include <wrenfallow/dat/file_type/dual_did_mapper.hpp>
#include <wrenfallow/dat/io/byte_cursor.hpp>
#include <wrenfallow/dat/lib.hpp>

using namespace wrenfallow::dat;

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: list_dual_did_mappers ARCHIVE\n");
    return 2;
  }

  // Reads the header and the whole directory; the file stays open until `db`
  // goes out of scope. Every failure comes back as a DatError value.
  DatResult<DatDatabase> db = DatDatabase::open(argv[1]);
  if (!db) {
    fmt::print(stderr, "cannot open {}: {}\n", argv[1], db.error().display());
    return 1;
  }

  // The directory iterates in ascending id order, so the ids come out sorted.
  std::vector<std::uint32_t> ids;
  for (const auto& [id, entry] : db->files()) {
    if (DatFileType::from_id_in_dat(id, db->dat_kind()) == DatFileType::DualDataIDMapper) {
      ids.push_back(id);
    }
  }
  fmt::print("{} archive, {} entries, {} DualDidMapper records\n", debug_name(db->dat_kind()),
             db->files().size(), ids.size());
  for (const std::uint32_t id : ids) fmt::print("  0x{:08X}\n", id);
  if (ids.empty()) return 0;

  // get_file follows the entry's block chain and decompresses it when the
  // entry is flagged; the bytes belong to the caller.
  const std::uint32_t id = ids.front();
  DatResult<std::vector<std::uint8_t>> bytes = db->get_file(id);
  if (!bytes) {
    fmt::print(stderr, "cannot read 0x{:08X}: {}\n", id, bytes.error().display());
    return 1;
  }
  ByteCursor cursor(*bytes);
  auto mapper = DualDidMapper::read_le(cursor);
  if (!mapper) {
    fmt::print(stderr, "cannot decode 0x{:08X}: {}\n", id, mapper.error().display());
    return 1;
  }
  fmt::print("0x{:08X}: client {} ids, {} names; server {} ids, {} names; {} of {} bytes read\n",
             mapper->id, mapper->client_enum_to_id.size(), mapper->client_enum_to_name.size(),
             mapper->server_enum_to_id.size(), mapper->server_enum_to_name.size(),
             cursor.position(), bytes->size());
  return 0;
}
