#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"

namespace wrenfallow::dat::writer {

// Which of the three stored forms a compressed unsigned integer takes.
// Shortest picks the one-, two- or four-byte form by value; the forced forms
// write the longer encodings that readers must also accept.
enum class CompressedU32Form : std::uint8_t { Shortest, TwoByte, FourByte };

// Appends `value` to `out` in `form`. Fails, leaving `out` unchanged, when the
// value does not fit the form (above 0x3FFF for TwoByte, above 0x3FFFFFFF for
// any form). Thread-safe for distinct outputs.
std::expected<void, std::string> append_compressed_u32(std::vector<std::uint8_t>& out,
                                                       std::uint32_t value, CompressedU32Form form);

// Appends a string field: the byte count in `length_form`, then `bytes` as
// they are, so windows-1252 text, byte-order marks or malformed sequences
// can be written. Fails as append_compressed_u32 does for the count.
std::expected<void, std::string> append_pstring(std::vector<std::uint8_t>& out,
                                                const std::string& bytes,
                                                CompressedU32Form length_form);

// One stored id entry.
struct IdEntry {
  std::uint32_t key = 0;
  std::uint32_t value = 0;
  friend bool operator==(const IdEntry&, const IdEntry&) = default;
};

// One stored name entry; `bytes` are the raw stored text bytes.
struct NameEntry {
  std::uint32_t key = 0;
  std::string bytes;
  friend bool operator==(const NameEntry&, const NameEntry&) = default;
};

// A DualDidMapper record as stored: entries in writing order, repeated keys
// allowed, every count being the length of its list.
struct DualDidMapperEntries {
  std::uint32_t id = 0;
  std::uint8_t client_id_numbering_type = 0;
  std::vector<IdEntry> client_enum_to_id;
  std::uint8_t client_name_numbering_type = 0;
  std::vector<NameEntry> client_enum_to_name;
  std::uint8_t server_id_numbering_type = 0;
  std::vector<IdEntry> server_enum_to_id;
  std::uint8_t server_name_numbering_type = 0;
  std::vector<NameEntry> server_enum_to_name;
};

// How the variable-length fields are written.
struct DualDidMapperForms {
  CompressedU32Form counts = CompressedU32Form::Shortest;
  CompressedU32Form string_lengths = CompressedU32Form::Shortest;
};

// The stored entries of a decoded record, in the maps' iteration order. Plain
// ASCII names are stored as they are; any other name gets a UTF-8 byte-order
// mark in front, so that it reads back as the same text rather than as
// windows-1252. Pure; never fails.
DualDidMapperEntries entries_of(const DualDidMapper& record);

// The record's stored bytes. Fails when a count or a string length does not
// fit the chosen form. Pure; thread-safe.
std::expected<std::vector<std::uint8_t>, std::string> encode_dual_did_mapper(
    const DualDidMapperEntries& record, DualDidMapperForms forms = {});

// Shorthand for encode_dual_did_mapper(entries_of(record), forms).
std::expected<std::vector<std::uint8_t>, std::string> encode_dual_did_mapper(
    const DualDidMapper& record, DualDidMapperForms forms = {});

}  // namespace wrenfallow::dat::writer
