#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wrenfallow::io {

// What went wrong in an I/O operation, coarsely; named in the debug text.
enum class IoErrorKind {
  NotFound,
  PermissionDenied,
  Interrupted,
  UnexpectedEof,
  InvalidInput,
  IsADirectory,
  BrokenPipe,
  StorageFull,
  OutOfMemory,
  WouldBlock,
  Other,
};

// A system or library I/O failure: the one error value of the archive library
// (carried unchanged inside DatError::Io, DatError::PathError and the record
// reader's errors) and of the case runner (failed report writes), so both show
// it the same way. Its two renderings are what users see:
//   display: "No such file or directory (os error 2)" for an operating-system
//            error, the bare message ("failed to fill whole buffer") otherwise;
//   debug:   Os { code: 2, kind: NotFound, message: "No such file or directory" }
//            or Error { kind: UnexpectedEof, message: "failed to fill whole buffer" }.
// Plain value type; safe to copy and share between threads.
class IoError {
 public:
  // The error the system reported through errno value `code`.
  static IoError from_errno(int code);
  // Input ended before a fixed-width value was complete.
  static IoError unexpected_eof();
  // A library-raised error with its own message (no error number).
  static IoError with_message(IoErrorKind kind, std::string message);

  IoErrorKind kind() const noexcept { return kind_; }
  // The errno value for an operating-system error, empty for library errors.
  std::optional<int> os_code() const noexcept { return os_code_; }

  // The display and debug renderings shown above. Never fail (apart from
  // running out of memory); safe to call from many threads at once.
  std::string display() const;
  std::string debug() const;

  friend bool operator==(const IoError&, const IoError&) = default;

 private:
  IoError(IoErrorKind kind, std::optional<int> os_code, std::string message)
      : kind_(kind), os_code_(os_code), message_(std::move(message)) {}

  IoErrorKind kind_;
  std::optional<int> os_code_;
  std::string message_;  // the description (OS) or the whole message (library)
};

// The name of `kind` as the debug text shows it ("UnexpectedEof"; Other, and
// any value outside the enumeration, read "Uncategorized"). A static string;
// thread-safe.
const char* io_error_kind_name(IoErrorKind kind) noexcept;

// `text` in double quotes with quotes, backslashes and control characters
// escaped; the debug form of every text and path payload. Pure; thread-safe.
std::string debug_quote(std::string_view text);

}  // namespace wrenfallow::io
