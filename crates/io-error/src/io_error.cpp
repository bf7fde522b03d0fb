/*
 * Turns errno codes and library failures into IoError values and renders them as text. from_errno
 * pairs a coarse kind chosen by kind_of_errno with the system's description, while the other two
 * factories carry no code. display and debug both branch on whether a code is present. debug
 * builds on io_error_kind_name and debug_quote, which other debug output uses as well.
 */
#include "wrenfallow/io/io_error.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace wrenfallow::io {
namespace {

// Codes that share a meaning share a kind: EACCES and EPERM both read PermissionDenied. Any code
// not listed, zero and negative values included, falls to Other.
IoErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT: return IoErrorKind::NotFound;
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    case EINTR: return IoErrorKind::Interrupted;
    case EINVAL: return IoErrorKind::InvalidInput;
    case EISDIR: return IoErrorKind::IsADirectory;
    case EPIPE: return IoErrorKind::BrokenPipe;
    case ENOSPC: return IoErrorKind::StorageFull;
    case ENOMEM: return IoErrorKind::OutOfMemory;
    case EAGAIN: return IoErrorKind::WouldBlock;
    default: return IoErrorKind::Other;
  }
}

std::string errno_description(int code) {
  char buf[256];
  // The GNU strerror_r returns the text, possibly not in `buf`.
  const char* text = strerror_r(code, buf, sizeof buf);
  // A null result falls back to naming the number, such as "Unknown error 9999", instead of
  // building a string from a null pointer.
  return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(code);
}

}  // namespace

IoError IoError::from_errno(int code) {
  return IoError(kind_of_errno(code), code, errno_description(code));
}

IoError IoError::unexpected_eof() {
  return IoError(IoErrorKind::UnexpectedEof, std::nullopt, "failed to fill whole buffer");
}

IoError IoError::with_message(IoErrorKind kind, std::string message) {
  return IoError(kind, std::nullopt, std::move(message));
}

std::string IoError::display() const {
  // Only operating-system errors carry a code: ENOENT gives "No such file or directory (os error
  // 2)". Library errors show their message as it is.
  if (os_code_) return message_ + " (os error " + std::to_string(*os_code_) + ")";
  return message_;
}

std::string IoError::debug() const {
  if (os_code_) {
    return "Os { code: " + std::to_string(*os_code_) + ", kind: " + io_error_kind_name(kind_) +
           ", message: " + debug_quote(message_) + " }";
  }
  return std::string("Error { kind: ") + io_error_kind_name(kind_) +
         ", message: " + debug_quote(message_) + " }";
}

const char* io_error_kind_name(IoErrorKind kind) noexcept {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
    case IoErrorKind::InvalidInput: return "InvalidInput";
    case IoErrorKind::IsADirectory: return "IsADirectory";
    case IoErrorKind::BrokenPipe: return "BrokenPipe";
    case IoErrorKind::StorageFull: return "StorageFull";
    case IoErrorKind::OutOfMemory: return "OutOfMemory";
    case IoErrorKind::WouldBlock: return "WouldBlock";
    case IoErrorKind::Other: return "Uncategorized";
  }
  // Reached only for a value cast from outside the enumeration, since every named kind returns
  // from the switch.
  return "Uncategorized";
}

std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  // Reading each byte as unsigned char keeps bytes from 0x80 up above 0x7F, so they fail the
  // control test and are copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // "\u{1b}": at most two hexadecimal digits for these.
          std::array<char, 8> escape{'\\', 'u', '{'};
          char* end = std::to_chars(escape.data() + 3, escape.data() + 5, c, 16).ptr;
          *end++ = '}';
          out.append(escape.data(), end);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace wrenfallow::io
