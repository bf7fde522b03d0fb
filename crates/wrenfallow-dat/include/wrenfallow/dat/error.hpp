#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "wrenfallow/io/io_error.hpp"
#include "wrenfallow/dat/io/read_error.hpp"

namespace wrenfallow::dat {

// The single error type of the archive library: one of twelve failure kinds,
// each owning its payload. Two renderings reach users: display() is the message
// ("File ID 0E000001 not found in provider"), debug() the structural form
// ("NotFound(234881025)"). System I/O errors and record-reader errors convert
// into it unchanged. A plain value: copyable, safe to share between threads.
class DatError {
 public:
  // The variants, in their fixed order. Each is a plain record of its payload.
  struct Io { io::IoError error; };
  struct BinRead { ReadError error; };
  struct NotFound { std::uint32_t id; };
  struct DuplicateId { std::uint32_t id; };
  struct DuplicateNamespacedId { std::string ns; std::uint32_t file_id; };
  struct InvalidMagic { std::string format; };
  struct UnsupportedVersion { std::uint32_t version; };
  struct InvalidNamespace { std::string ns; };
  struct Corruption { std::string detail; };
  struct DecompressionFailed { std::uint32_t id; };
  struct PathError { std::filesystem::path path; io::IoError source; };
  struct Other { std::string detail; };

  using Payload = std::variant<Io, BinRead, NotFound, DuplicateId, DuplicateNamespacedId,
                               InvalidMagic, UnsupportedVersion, InvalidNamespace, Corruption,
                               DecompressionFailed, PathError, Other>;

  // Conversions: a system I/O error becomes Io, a record-reader error BinRead,
  // both carried unchanged. Implicit, so failures pass up without rewrapping.
  DatError(io::IoError error) : payload_(Io{std::move(error)}) {}
  DatError(ReadError error) : payload_(BinRead{std::move(error)}) {}
  // Any variant built from its payload, e.g. DatError(DatError::NotFound{id}).
  template <class Variant>
    requires std::is_constructible_v<Payload, Variant&&> &&
             (!std::is_same_v<std::remove_cvref_t<Variant>, io::IoError>) &&
             (!std::is_same_v<std::remove_cvref_t<Variant>, ReadError>)
  DatError(Variant&& variant) : payload_(std::forward<Variant>(variant)) {}

  static DatError not_found(std::uint32_t id) { return NotFound{id}; }
  static DatError corruption(std::string detail) { return Corruption{std::move(detail)}; }
  // `path` is kept exactly as the caller passed it to the failed open.
  static DatError path_error(std::filesystem::path path, io::IoError source) {
    return PathError{std::move(path), std::move(source)};
  }

  const Payload& payload() const noexcept { return payload_; }
  // True when this error holds variant V (e.g. is<DatError::NotFound>()).
  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(payload_); }
  // The payload of variant V, or nullptr when this error holds another one.
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&payload_); }

  // "IO error: …", "Binary read error: …", "File ID 0E000001 not found in
  // provider", …: the variant's message. Never fails; a path that is not valid
  // UTF-8 shows replacement characters.
  std::string display() const;
  // "Io(Os { code: 2, … })", "NotFound(234881025)", "PathError { path: "…",
  // source: … }": numbers in decimal, texts and paths quoted and escaped, a
  // record-reader error as its display text.
  std::string debug() const;

 private:
  Payload payload_;
};

// What every fallible operation of the archive library returns.
template <class T>
using DatResult = std::expected<T, DatError>;

}  // namespace wrenfallow::dat
