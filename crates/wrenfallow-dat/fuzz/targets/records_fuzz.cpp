// Fuzz target: the resource-record readers on arbitrary bytes. The input is
// read three ways: as one DualDidMapper record, as a run of compressed
// integers, and as a run of string fields.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_target.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/utils/compressed_u32.hpp"
#include "wrenfallow/dat/writer/dual_did_mapper_encoder.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace {

using wrenfallow::dat::ByteCursor;
using wrenfallow::dat::DualDidMapper;
using wrenfallow::dat::ReadError;
using wrenfallow::dat::fuzz::fuzz_check;

// Every reader here fails only one way: the plain end-of-input error, with no
// context frames.
bool is_plain_end_of_input(const ReadError& error) {
  // The error is matched by its display text, so any other message, or any added frame, counts as
  // a different failure.
  return error.frames.empty() && error.io.display() == "failed to fill whole buffer";
}

// A successful record: it does not depend on the bytes after it, it needs
// every one of its own bytes, and the writer's encoding of it reads back as
// the same record.
void check_decoded_record(std::span<const std::uint8_t> input, const DualDidMapper& record,
                          std::size_t consumed) {
  // Rereading only the first `consumed` bytes must give an equal record that ends exactly at the
  // cut, which shows no later byte was read.
  ByteCursor exact(input.first(consumed));
  const auto again = DualDidMapper::read_le(exact);
  fuzz_check(again.has_value() && *again == record && exact.remaining() == 0,
             "a record reads the same without the bytes after it");

  // read_as_record guarantees that consumed is at least 12, so consumed - 1 cannot wrap.
  ByteCursor cut(input.first(consumed - 1));
  const auto short_read = DualDidMapper::read_le(cut);
  fuzz_check(!short_read.has_value() && is_plain_end_of_input(short_read.error()),
             "a record cut before its last byte fails with the end-of-input error");

  for (const auto* names : {&record.client_enum_to_name, &record.server_enum_to_name}) {
    for (const auto& [key, name] : *names) {
      fuzz_check(wrenfallow::utf8::is_valid(name), "decoded names are valid UTF-8");
    }
  }

  // Records are compared rather than bytes, so an input the encoder would write differently still
  // passes.
  const auto encoded = wrenfallow::dat::writer::encode_dual_did_mapper(record);
  fuzz_check(encoded.has_value(), "a decoded record can be encoded again");
  ByteCursor reread(*encoded);
  const auto decoded = DualDidMapper::read_le(reread);
  fuzz_check(decoded.has_value() && *decoded == record && reread.remaining() == 0,
             "a decoded record, encoded again, reads back as the same record");
}

void read_as_record(std::span<const std::uint8_t> input) {
  ByteCursor cursor(input);
  const auto record = DualDidMapper::read_le(cursor);
  if (!record) {
    fuzz_check(is_plain_end_of_input(record.error()),
               "read_le fails only with the end-of-input error");
    // A failed read must not move the cursor, even when it gave up partway through a record.
    fuzz_check(cursor.position() == 0, "a failed read_le leaves the cursor where it started");
    return;
  }
  fuzz_check(cursor.position() >= 12 && cursor.position() <= input.size(),
             "a record takes at least 12 bytes and no more than there are");
  check_decoded_record(input, *record, cursor.position());
}

// The stored form of a compressed integer, read straight from its bytes.
struct CompressedForm {
  // The form's size (1, 2 or 4 bytes), reported even when the bytes run short.
  std::size_t length;
  // The decoded value, or 0 when the form is cut short.
  std::uint32_t value;
};

// Needs at least one byte. A clear top bit means one byte, 0 to 127. Top bits 10 mean two bytes,
// big-endian: 81 23 gives 0x123. Top bits 11 mean four bytes: b0's low 6 bits and b1 form the high
// 16 bits, and b2 then b3 form the low 16 bits, low byte first. So C1 02 03 04 gives 0x01020403.
CompressedForm compressed_form_at(std::span<const std::uint8_t> bytes) {
  const std::uint32_t b0 = bytes[0];
  if ((b0 & 0x80) == 0) return {1, b0};
  if ((b0 & 0x40) == 0) return {2, bytes.size() < 2 ? 0 : ((b0 & 0x7F) << 8) | bytes[1]};
  // A cut four-byte form still reports length 4, so the caller sees that it does not fit.
  if (bytes.size() < 4) return {4, 0};
  return {4, ((((b0 & 0x3F) << 8) | bytes[1]) << 16) | bytes[2] |
                 (static_cast<std::uint32_t>(bytes[3]) << 8)};
}

void read_as_compressed_integers(std::span<const std::uint8_t> input) {
  ByteCursor cursor(input);
  while (cursor.remaining() > 0) {
    const std::size_t before = cursor.position();
    // The form is predicted from the raw bytes before the read moves the cursor, so a failure or a
    // result can be checked against what was there.
    const CompressedForm expected = compressed_form_at(input.subspan(before));
    const auto value = wrenfallow::dat::read_compressed_u32(cursor);
    if (!value) {
      fuzz_check(expected.length > cursor.remaining(),
                 "read_compressed_u32 fails only when the value is cut short");
      fuzz_check(is_plain_end_of_input(value.error()),
                 "read_compressed_u32 fails with the end-of-input error");
      fuzz_check(cursor.position() == before,
                 "a failed read_compressed_u32 leaves the cursor where it was");
      return;
    }
    fuzz_check(cursor.position() - before == expected.length,
               "read_compressed_u32 consumes its form's length");
    fuzz_check(*value == expected.value, "read_compressed_u32 yields the stored value");
    // The four-byte form carries 6 + 8 + 16 = 30 bits of value.
    fuzz_check(*value <= wrenfallow::dat::kCompressedU32Max,
               "a compressed integer holds at most 30 bits");
  }
}

void read_as_strings(std::span<const std::uint8_t> input) {
  ByteCursor cursor(input);
  while (cursor.remaining() > 0) {
    const std::size_t before = cursor.position();
    const CompressedForm count = compressed_form_at(input.subspan(before));
    const auto text = wrenfallow::dat::read_pstring_byte(cursor);
    if (!text) {
      // Thanks to ||, the subtraction in the second test runs only when the count fits. With 10
      // bytes left and a one-byte count of 5, 5 <= 9, so the read must succeed.
      fuzz_check(count.length > input.size() - before ||
                     count.value > input.size() - before - count.length,
                 "read_pstring_byte fails only when its count or its bytes are cut short");
      fuzz_check(is_plain_end_of_input(text.error()),
                 "read_pstring_byte fails with the end-of-input error");
      fuzz_check(cursor.position() == before,
                 "a failed read_pstring_byte leaves the cursor where it was");
      return;
    }
    fuzz_check(cursor.position() - before == count.length + count.value,
               "read_pstring_byte consumes its count and exactly that many bytes");
    // The failure check admits no other failure, so any byte content must read successfully and
    // come back as valid UTF-8.
    fuzz_check(wrenfallow::utf8::is_valid(*text), "read_pstring_byte yields valid UTF-8");
  }
}

}  // namespace

int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  // Each reader builds its own cursor over the same bytes, so the three checks are independent.
  read_as_record(input);
  read_as_compressed_integers(input);
  read_as_strings(input);
  return 0;
}
