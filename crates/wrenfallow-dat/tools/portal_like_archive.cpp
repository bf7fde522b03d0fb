#include "portal_like_archive.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "deterministic_random.hpp"
#include "item_names.hpp"
#include "wrenfallow/dat/writer/archive_builder.hpp"

namespace wrenfallow::dat::sample {

namespace {

using writer::DualDidMapperEntries;
using writer::IdEntry;
using writer::NameEntry;

constexpr std::uint32_t kIterationId = 0xFFFF0001;
constexpr std::uint32_t kMaxEntries = 4'000'000;
constexpr std::uint32_t kMaxMapperRecords = 0xFFFF;

// Separate random streams, so that the records do not change when the filler
// does and each record can be made on its own.
constexpr std::uint64_t kFillerStream = 0;
constexpr std::uint64_t kRecordStampStream = 1;
constexpr std::uint64_t kFirstRecordStream = 2;
// The shared filler's one block; far above any record's stream (there are at
// most 0xFFFF records).
constexpr std::uint64_t kSharedFillerStream = 0x1'0000'0000;

constexpr std::uint32_t kSharedFillerBytes = 64;

// ---- DualDidMapper records --------------------------------------------------

// The four maps of a record, in stored order.
enum class MapSlot { ClientIds, ClientNames, ServerIds, ServerNames };
constexpr std::array<MapSlot, 4> kMapSlots = {MapSlot::ClientIds, MapSlot::ClientNames,
                                              MapSlot::ServerIds, MapSlot::ServerNames};

// How one record fills its maps: per map, the chance in percent that a round
// adds an entry to it (0 leaves the map empty), and the next key to use.
struct MapFilling {
  std::uint32_t percent = 0;
  std::uint32_t next_key = 0;
};

// Enumeration values as a client numbers them: ascending from a small start,
// mostly consecutive with an occasional gap. Never repeats within a map.
std::uint32_t take_key(MapFilling& filling, DeterministicRandom& random) {
  const std::uint32_t key = filling.next_key;
  filling.next_key += 1 + (random.chance(12) ? random.between(1, 20) : 0);
  return key;
}

// Data identifiers the way mapper tables hold them: mostly textures
// (0x0600xxxx), on the server side also a few other types.
std::uint32_t data_id(MapSlot slot, DeterministicRandom& random) {
  static constexpr std::array<std::uint32_t, 4> kServerTypes = {0x06000000, 0x06000000,
                                                                0x0E000000, 0x02000000};
  const std::uint32_t type =
      slot == MapSlot::ClientIds ? 0x06000000 : kServerTypes[random.below(kServerTypes.size())];
  return type | random.between(0, 0xFFFF);
}

// Adds one entry to the map in `slot`; returns the bytes it adds to the
// stored record (key and value; counts are not included).
std::size_t add_entry(DualDidMapperEntries& record, MapSlot slot, MapFilling& filling,
                      DeterministicRandom& random) {
  const std::uint32_t key = take_key(filling, random);
  switch (slot) {
    case MapSlot::ClientIds:
      record.client_enum_to_id.push_back(IdEntry{key, data_id(slot, random)});
      return 8;
    case MapSlot::ServerIds:
      record.server_enum_to_id.push_back(IdEntry{key, data_id(slot, random)});
      return 8;
    case MapSlot::ClientNames:
    case MapSlot::ServerNames: {
      NameEntry entry{key, item_name(random)};
      const std::size_t stored = 4 + 1 + entry.bytes.size();  // names stay below 0x80 bytes
      auto& names =
          slot == MapSlot::ClientNames ? record.client_enum_to_name : record.server_enum_to_name;
      names.push_back(std::move(entry));
      return stored;
    }
  }
  return 0;
}

std::array<MapFilling, 4> plan_maps(DeterministicRandom& random) {
  std::array<MapFilling, 4> plan{};
  bool any = false;
  for (MapFilling& filling : plan) {
    filling.percent = random.chance(10) ? 0 : random.between(30, 100);
    filling.next_key = random.between(1, 4);
    any = any || filling.percent > 0;
  }
  if (!any) plan[0].percent = 100;
  return plan;
}

DualDidMapperEntries make_record(std::uint32_t index, std::uint64_t target_bytes,
                                 DeterministicRandom& random) {
  DualDidMapperEntries record;
  record.id = kFirstMapperId + index;
  record.client_id_numbering_type = static_cast<std::uint8_t>(random.between(0, 2));
  record.client_name_numbering_type = static_cast<std::uint8_t>(random.between(0, 2));
  record.server_id_numbering_type = static_cast<std::uint8_t>(random.between(0, 2));
  record.server_name_numbering_type = static_cast<std::uint8_t>(random.between(0, 2));

  std::array<MapFilling, 4> plan = plan_maps(random);
  std::uint64_t stored = 12;  // identifier, four numbering bytes, four counts
  bool has_entries = false;
  while (!has_entries || stored < target_bytes) {
    for (std::size_t i = 0; i < kMapSlots.size(); ++i) {
      if (plan[i].percent == 0 || !random.chance(plan[i].percent)) continue;
      stored += add_entry(record, kMapSlots[i], plan[i], random);
      has_entries = true;
    }
  }
  return record;
}

// ---- Filler entries ---------------------------------------------------------

// Resource types of the filler and how common each is, roughly as a client's
// portal archive mixes them: many models, textures and surfaces, a handful of
// tables. DualDidMapper (0x27) is not among them: those are the records.
struct PrefixWeight {
  std::uint8_t prefix;
  std::uint32_t weight;
};
constexpr std::array<PrefixWeight, 41> kFillerPrefixes = {{
    {0x01, 180}, {0x02, 70}, {0x03, 90}, {0x04, 30}, {0x05, 90}, {0x06, 220}, {0x07, 10},
    {0x08, 90},  {0x09, 8},  {0x0A, 50}, {0x0D, 20}, {0x0E, 6},  {0x0F, 8},  {0x10, 20},
    {0x11, 20},  {0x12, 6},  {0x13, 2},  {0x14, 2},  {0x15, 4},  {0x16, 4},  {0x17, 3},
    {0x18, 3},   {0x19, 4},  {0x20, 8},  {0x21, 8},  {0x22, 4},  {0x23, 6},  {0x24, 4},
    {0x25, 4},   {0x26, 2},  {0x30, 3},  {0x31, 4},  {0x32, 10}, {0x33, 10}, {0x34, 3},
    {0x38, 2},   {0x39, 2},  {0x40, 3},  {0x41, 2},  {0x42, 2},  {0x78, 1},
}};

constexpr std::uint32_t total_weight() {
  std::uint32_t total = 0;
  for (const PrefixWeight& p : kFillerPrefixes) total += p.weight;
  return total;
}

std::size_t pick_prefix(DeterministicRandom& random) {
  std::uint32_t ticket = random.below(total_weight());
  for (std::size_t i = 0; i < kFillerPrefixes.size(); ++i) {
    if (ticket < kFillerPrefixes[i].weight) return i;
    ticket -= kFillerPrefixes[i].weight;
  }
  return 0;
}

// Mostly small resources, some spanning a few blocks, a few large ones.
std::uint32_t filler_length(DeterministicRandom& random) {
  const std::uint32_t roll = random.below(100);
  if (roll < 70) return random.between(24, 600);
  if (roll < 95) return random.between(601, 4000);
  return random.between(4001, 24000);
}

// Content that compresses: a short motif repeated with sparse changes.
std::vector<std::uint8_t> compressible_content(std::uint32_t length, DeterministicRandom& random) {
  std::vector<std::uint8_t> motif(random.between(8, 48));
  random.fill(motif);
  std::vector<std::uint8_t> content(length);
  for (std::uint32_t i = 0; i < length; ++i) content[i] = motif[i % motif.size()];
  for (std::uint32_t changes = length / 16; changes > 0; --changes) {
    content[random.below(length)] = static_cast<std::uint8_t>(random.next());
  }
  return content;
}

writer::Entry filler_entry(std::uint32_t id, DeterministicRandom& random) {
  const std::uint32_t length = filler_length(random);
  const bool compressed = random.chance(12);
  std::vector<std::uint8_t> content;
  if (compressed || random.chance(40)) {
    content = compressible_content(length, random);
  } else {
    content.resize(length);
    random.fill(content);
  }
  return writer::make_entry(id, std::move(content), compressed);
}

void stamp(writer::Entry& entry, DeterministicRandom& random) {
  entry.timestamp = 1'100'000'000 + random.between(0, 200'000'000);
  entry.version = random.between(1, 4);
}

// The identifiers of filler entries: each of a type drawn by weight, the
// suffixes of a type ascending with occasional gaps.
class FillerIds {
 public:
  FillerIds() { next_suffix_.fill(1); }

  std::expected<std::uint32_t, std::string> next(DeterministicRandom& random) {
    const std::size_t type = pick_prefix(random);
    std::uint32_t& suffix = next_suffix_[type];
    if (suffix > 0xFFFFFF) return std::unexpected("too many filler entries of one type");
    const std::uint32_t id = (std::uint32_t{kFillerPrefixes[type].prefix} << 24) | suffix;
    suffix += 1 + (random.chance(25) ? random.between(1, 6) : 0);
    return id;
  }

 private:
  std::array<std::uint32_t, kFillerPrefixes.size()> next_suffix_{};
};

// The iteration entry, then the filler entries; with the shared filler they
// are drawn the same way (so the directory is the same) and then emptied.
std::expected<void, std::string> add_filler(const ArchiveShape& shape,
                                            std::vector<writer::Entry>& entries) {
  DeterministicRandom random = DeterministicRandom::stream_of(shape.seed, kFillerStream);
  writer::Entry iteration = writer::make_entry(kIterationId, std::vector<std::uint8_t>(64));
  random.fill(iteration.content);
  stamp(iteration, random);
  entries.push_back(std::move(iteration));

  FillerIds ids;
  for (std::uint32_t n = shape.entries - shape.mapper_records - 1; n > 0; --n) {
    const auto id = ids.next(random);
    if (!id) return std::unexpected(id.error());
    writer::Entry entry = filler_entry(*id, random);
    stamp(entry, random);
    if (shape.filler == Filler::Shared) {
      entry.content = {};
      entry.compressed = false;
    }
    entries.push_back(std::move(entry));
  }
  return {};
}

bool is_filler(std::uint32_t id) { return id != kIterationId && id >> 24 != kFirstMapperId >> 24; }

// Directory records for the shared filler's entries, all pointing at one
// block of content; every other entry stored as usual.
std::vector<writer::EntryRecord> add_entries_sharing_filler(const ArchiveShape& shape,
                                                            const std::vector<writer::Entry>& entries,
                                                            writer::ArchiveBuilder& builder) {
  DeterministicRandom random = DeterministicRandom::stream_of(shape.seed, kSharedFillerStream);
  std::vector<std::uint8_t> content(kSharedFillerBytes);
  random.fill(content);
  const writer::ChainRef shared = builder.add_chain(std::move(content));
  std::vector<writer::EntryRecord> records;
  records.reserve(entries.size());
  for (const writer::Entry& entry : entries) {
    if (!is_filler(entry.id)) {
      records.push_back(builder.add_entry(entry));
      continue;
    }
    writer::EntryRecord record;
    record.id = entry.id;
    record.offset = writer::Location(shared);
    record.size = kSharedFillerBytes;
    record.timestamp = entry.timestamp;
    record.version = entry.version;
    records.push_back(record);
  }
  return records;
}

writer::HeaderFields portal_header() {
  writer::HeaderFields header;  // signature 0x5442, block size 1024, dataset 1
  header.engine_version = 22;
  header.game_version = 1;
  header.version_minor = 1;
  constexpr std::string_view kVersionText = "sample archive 1";
  static_assert(kVersionText.size() == 16);
  std::memcpy(header.version_string.data(), kVersionText.data(), kVersionText.size());
  return header;
}

std::expected<void, std::string> check_shape(const ArchiveShape& shape) {
  if (shape.mapper_records > kMaxMapperRecords) {
    return std::unexpected("at most 65535 DualDidMapper records");
  }
  if (shape.entries > kMaxEntries) return std::unexpected("at most 4000000 entries");
  if (shape.entries < shape.mapper_records + 1) {
    return std::unexpected("the entries must hold the records and the iteration entry");
  }
  return {};
}

}  // namespace

std::vector<DualDidMapperEntries> dual_did_mapper_records(const ArchiveShape& shape) {
  std::vector<DualDidMapperEntries> records;
  records.reserve(shape.mapper_records);
  if (shape.mapper_records == 0) return records;
  const std::uint64_t share = shape.mapper_bytes / shape.mapper_records;
  for (std::uint32_t index = 0; index < shape.mapper_records; ++index) {
    DeterministicRandom random =
        DeterministicRandom::stream_of(shape.seed, kFirstRecordStream + index);
    const std::uint64_t target = share * random.between(50, 150) / 100;
    records.push_back(make_record(index, target, random));
  }
  return records;
}

std::expected<writer::ArchiveContents, std::string> portal_like_archive(const ArchiveShape& shape) {
  if (auto checked = check_shape(shape); !checked) return std::unexpected(checked.error());

  writer::ArchiveContents contents;
  contents.header = portal_header();
  contents.entries.reserve(shape.entries);

  const std::vector<DualDidMapperEntries> records = dual_did_mapper_records(shape);
  DeterministicRandom stamps = DeterministicRandom::stream_of(shape.seed, kRecordStampStream);
  for (std::uint32_t index = 0; index < records.size(); ++index) {
    auto bytes = writer::encode_dual_did_mapper(records[index]);
    if (!bytes) return std::unexpected("DualDidMapper record does not encode: " + bytes.error());
    writer::Entry entry =
        writer::make_entry(records[index].id, std::move(*bytes), mapper_record_is_compressed(index));
    stamp(entry, stamps);
    contents.entries.push_back(std::move(entry));
  }
  if (auto added = add_filler(shape, contents.entries); !added) return std::unexpected(added.error());
  return contents;
}

std::expected<writer::ArchiveImage, std::string> portal_like_image(const ArchiveShape& shape,
                                                                   const writer::ArchiveContents& contents) {
  if (shape.filler == Filler::Portal) {
    auto image = writer::build_archive(contents);
    if (!image) return std::unexpected(image.error().message);
    return std::move(*image);
  }
  writer::ArchiveBuilder builder(contents.header);
  std::vector<writer::EntryRecord> records = add_entries_sharing_filler(shape, contents.entries, builder);
  builder.header().root_offset = writer::Location(builder.add_directory(std::move(records)));
  auto image = builder.build();
  if (!image) return std::unexpected(image.error().message);
  return std::move(*image);
}

}  // namespace wrenfallow::dat::sample
