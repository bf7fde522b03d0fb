/*
 * Makes arbitrary bytes fit for XML: after lossy UTF-8 repair, forbidden characters become the
 * replacement sequence, and xml_attribute escapes that result for double-quoted attributes.
 */
#include "reports/xml_text.hpp"

#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_forbidden_control(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// U+FFFE and U+FFFF encode as EF BF BE and EF BF BF.
bool is_noncharacter_at(std::string_view utf8, std::size_t at) {
  // The size check guards the third-byte read when EF BF ends the string.
  return utf8.substr(at, 2) == "\xEF\xBF" && at + 2 < utf8.size() &&
         (utf8[at + 2] == '\xBE' || utf8[at + 2] == '\xBF');
}

}  // namespace

std::string xml_chars(std::string_view bytes) {
  const std::string utf8 = wrenfallow::utf8::lossy(bytes);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    // A byte test is enough here because every byte of a multi-byte UTF-8 sequence is at least
    // 0x80, so only single-byte characters can match.
    if (is_forbidden_control(static_cast<unsigned char>(utf8[at]))) {
      out.append(kReplacement);
    } else if (is_noncharacter_at(utf8, at)) {
      out.append(kReplacement);
      // Skips the rest of the three-byte sequence; with the loop's own step the index moves past
      // all three bytes.
      at += 2;
    } else {
      out.push_back(utf8[at]);
    }
  }
  return out;
}

std::string xml_attribute(std::string_view bytes) {
  std::string out;
  for (char c : xml_chars(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // As references, white space survives attribute normalisation and no
      // line feed lands inside the one-line document.
      case '\t':
        out += "&#x9;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace case_runner
