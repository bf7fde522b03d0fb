#include "path_text.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>

#include "io/io_error.hpp"

namespace wrenfallow::dat {
namespace {

// One step of UTF-8 decoding: either a well-formed sequence of `length` bytes,
// or an ill-formed maximal subpart of `length` bytes (at least one).
struct Utf8Step {
  std::size_t length;
  bool valid;
};

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

Utf8Step next_step(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {1, true};

  // The allowed range of the first continuation byte depends on the lead
  // (this excludes overlong forms, surrogates and values past U+10FFFF); the
  // later ones are always 0x80..0xBF.
  std::size_t continuation_count = 0;
  std::uint8_t first_low = 0x80;
  std::uint8_t first_high = 0xBF;
  if (in_range(lead, 0xC2, 0xDF)) {
    continuation_count = 1;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    continuation_count = 2;
    if (lead == 0xE0) first_low = 0xA0;
    if (lead == 0xED) first_high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    continuation_count = 3;
    if (lead == 0xF0) first_low = 0x90;
    if (lead == 0xF4) first_high = 0x8F;
  } else {
    return {1, false};
  }

  for (std::size_t i = 1; i <= continuation_count; ++i) {
    if (at + i >= text.size()) return {i, false};
    const std::uint8_t low = i == 1 ? first_low : std::uint8_t{0x80};
    const std::uint8_t high = i == 1 ? first_high : std::uint8_t{0xBF};
    if (!in_range(byte(at + i), low, high)) return {i, false};
  }
  return {continuation_count + 1, true};
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = next_step(bytes, at);
    if (step.valid) {
      out.append(bytes.substr(at, step.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    at += step.length;
  }
  return out;
}

std::string debug_quote_bytes(std::string_view bytes) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Well-formed runs go through the shared text escaping; ill-formed bytes
    // are shown one by one in hexadecimal.
    std::size_t run_end = at;
    Utf8Step step{};
    while (run_end < bytes.size() && (step = next_step(bytes, run_end)).valid) {
      run_end += step.length;
    }
    if (run_end > at) {
      const std::string quoted = debug_quote(bytes.substr(at, run_end - at));
      out.append(quoted, 1, quoted.size() - 2);
    }
    if (run_end < bytes.size()) {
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
