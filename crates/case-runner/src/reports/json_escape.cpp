#include "reports/json_escape.hpp"

namespace case_runner {

namespace {

void append_escaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
    return;
  }
  out.push_back(static_cast<char>(byte));
}

}  // namespace

std::string json_escape(std::string_view text) {
  std::string out;
  // Reserves the unescaped size, since escaping only ever adds bytes.
  out.reserve(text.size());
  for (char c : text) append_escaped(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace case_runner
