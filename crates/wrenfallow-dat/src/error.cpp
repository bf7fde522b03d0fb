/*
 * Renders each kind of DatError in two forms: display gives a readable sentence, and debug gives a
 * structured form naming the kind and its fields. Both functions visit the same payload variant
 * with one lambda per alternative, bundled by Overloaded, so every alternative needs a lambda that
 * accepts it in each function. Display prints ids as eight uppercase hex digits, while debug
 * prints them in decimal; for example, id 0x27000001 shows as 27000001 in display and as 654311425
 * in debug.
 */
#include "wrenfallow/dat/error.hpp"

#include <fmt/format.h>

#include "io/io_error.hpp"
#include "io/path_text.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace wrenfallow::dat {
namespace {

// Inherits every lambda's call operator so that one object handles every alternative. Aggregate
// deduction lets Overloaded{...} take the lambdas' types.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// Invalid UTF-8 in the path is replaced for reading, whereas the debug form quotes the raw bytes,
// so two differing non-UTF-8 paths stay distinct there.
std::string path_display(const std::filesystem::path& path) { return utf8::lossy(path.native()); }
std::string path_debug(const std::filesystem::path& path) { return debug_quote_bytes(path.native()); }

}  // namespace

std::string DatError::display() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return fmt::format("IO error: {}", e.error.display()); },
          [](const BinRead& e) { return fmt::format("Binary read error: {}", e.error.display()); },
          [](const NotFound& e) { return fmt::format("File ID {:08X} not found in provider", e.id); },
          [](const DuplicateId& e) { return fmt::format("Duplicate File ID {:08X} detected", e.id); },
          [](const DuplicateNamespacedId& e) {
            // The namespace comes first, then a colon, then the padded hex id.
            return fmt::format("Duplicate namespaced file {}:{:08X} detected", e.ns, e.file_id);
          },
          [](const InvalidMagic& e) { return fmt::format("Invalid magic for format: {}", e.format); },
          [](const UnsupportedVersion& e) { return fmt::format("Unsupported version: {}", e.version); },
          [](const InvalidNamespace& e) { return fmt::format("Invalid namespace: {}", e.ns); },
          [](const Corruption& e) { return fmt::format("Corruption detected: {}", e.detail); },
          [](const DecompressionFailed& e) {
            return fmt::format("Failed to recover compressed file {:08X}", e.id);
          },
          [](const PathError& e) {
            return fmt::format("Failed to open file at {}: {}", path_display(e.path), e.source.display());
          },
          [](const Other& e) { return fmt::format("Other error: {}", e.detail); },
      },
      payload_);
}

std::string DatError::debug() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return fmt::format("Io({})", e.error.debug()); },
          // The record reader's error shows as its display text, not a structure.
          [](const BinRead& e) { return fmt::format("BinRead({})", e.error.display()); },
          [](const NotFound& e) { return fmt::format("NotFound({})", e.id); },
          [](const DuplicateId& e) { return fmt::format("DuplicateId({})", e.id); },
          [](const DuplicateNamespacedId& e) {
            // Doubled braces are fmt's escape for a literal brace.
            return fmt::format("DuplicateNamespacedId {{ namespace: {}, file_id: {} }}", debug_quote(e.ns),
                               e.file_id);
          },
          [](const InvalidMagic& e) { return fmt::format("InvalidMagic({})", debug_quote(e.format)); },
          [](const UnsupportedVersion& e) { return fmt::format("UnsupportedVersion({})", e.version); },
          [](const InvalidNamespace& e) { return fmt::format("InvalidNamespace({})", debug_quote(e.ns)); },
          [](const Corruption& e) { return fmt::format("Corruption({})", debug_quote(e.detail)); },
          [](const DecompressionFailed& e) { return fmt::format("DecompressionFailed({})", e.id); },
          [](const PathError& e) {
            // Both the path and the underlying error use their debug forms.
            return fmt::format("PathError {{ path: {}, source: {} }}", path_debug(e.path), e.source.debug());
          },
          [](const Other& e) { return fmt::format("Other({})", debug_quote(e.detail)); },
      },
      payload_);
}

}  // namespace wrenfallow::dat
