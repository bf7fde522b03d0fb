#include "lossy_utf8.hpp"

#include <cstddef>

namespace case_runner {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The well-formed byte ranges that may follow a lead byte. The second byte's
// range depends on the lead (it rules out overlong forms, surrogates and
// values above U+10FFFF); later bytes are plain continuation bytes.
struct LeadRule {
  std::size_t length = 0;  // 0: not a lead byte
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
};

LeadRule rule_for(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// How many bytes from `at` form a well-formed prefix of the sequence that
// starts there (1 for a lone lead byte or an invalid byte).
std::size_t valid_prefix(std::string_view bytes, std::size_t at, const LeadRule& rule) {
  std::size_t n = 1;
  while (n < rule.length && at + n < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[at + n]);
    const unsigned char low = n == 1 ? rule.second_low : 0x80;
    const unsigned char high = n == 1 ? rule.second_high : 0xBF;
    if (b < low || b > high) break;
    ++n;
  }
  return n;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++at;
      continue;
    }
    const LeadRule rule = rule_for(lead);
    const std::size_t n = valid_prefix(bytes, at, rule);
    if (rule.length != 0 && n == rule.length) {
      out.append(bytes.substr(at, n));
    } else {
      out.append(kReplacement);
    }
    at += n;
  }
  return out;
}

}  // namespace case_runner
