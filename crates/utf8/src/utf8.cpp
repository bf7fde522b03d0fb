/*
 * Decodes UTF-8 one step at a time: sequence_length and first_continuation classify a lead byte,
 * and next_step reads at most the expected length, stopping at the first byte that is missing or
 * out of range. is_valid and lossy both loop over next_step: the first fails on any ill-formed
 * step, the second replaces each one.
 */
#include "wrenfallow/utf8/utf8.hpp"

namespace wrenfallow::utf8 {

std::size_t sequence_length(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

ByteRange first_continuation(unsigned char lead) noexcept {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};  // below: overlong
    case 0xED:
      return {0x80, 0x9F};  // above: surrogates
    case 0xF0:
      return {0x90, 0xBF};  // below: overlong
    case 0xF4:
      return {0x80, 0x8F};  // above: past U+10FFFF
    default:
      return kContinuation;
  }
}

Step next_step(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t length = sequence_length(lead);
  if (length == 0) return {1, false};
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {i, false};
    const ByteRange allowed = i == 1 ? first_continuation(lead) : kContinuation;
    // Stopping at the first bad byte makes the ill-formed step the maximal subpart: "\xE0\x80"
    // stops at length 1, since 80 is below E0's range of A0 to BF.
    if (!allowed.contains(static_cast<unsigned char>(text[i]))) return {i, false};
  }
  return {length, true};
}

bool is_valid(std::string_view text) noexcept {
  while (!text.empty()) {
    const Step step = next_step(text);
    if (!step.valid) return false;
    text.remove_prefix(step.length);
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Step step = next_step(bytes);
    out.append(step.valid ? bytes.substr(0, step.length) : kReplacement);
    bytes.remove_prefix(step.length);
  }
  return out;
}

}  // namespace wrenfallow::utf8
