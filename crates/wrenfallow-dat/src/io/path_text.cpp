/*
 * Renders bytes as one quoted debug string, passing UTF-8 runs through debug_quote and writing
 * each ill-formed byte as \xNN.
 */
#include "path_text.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>

#include "io/io_error.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace wrenfallow::dat {

std::string debug_quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Well-formed runs go through the shared text escaping; ill-formed bytes
    // are shown one by one in hexadecimal.
    std::size_t run_end = at;
    utf8::Step step{};
    while (run_end < bytes.size() && (step = utf8::next_step(bytes.substr(run_end))).valid) {
      run_end += step.length;
    }
    if (run_end > at) {
      const std::string quoted = debug_quote(bytes.substr(at, run_end - at));
      // debug_quote wraps its output in quotes; dropping the first and last character lets runs
      // join inside one pair.
      out.append(quoted, 1, quoted.size() - 2);
    }
    if (run_end < bytes.size()) {
      // step still holds the failed decode, so its length is the ill-formed sequence.
      for (std::size_t i = 0; i < step.length; ++i) {
        out += fmt::format("\\x{:02X}", static_cast<std::uint8_t>(bytes[run_end + i]));
      }
      run_end += step.length;
    }
    at = run_end;
  }
  out += '"';
  return out;
}

}  // namespace wrenfallow::dat
