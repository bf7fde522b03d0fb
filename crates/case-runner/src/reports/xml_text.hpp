#pragma once

#include <string>
#include <string_view>

namespace case_runner {

// `bytes` as text an XML document can carry: invalid UTF-8 replaced as
// wrenfallow::utf8::lossy does, then every character that XML 1.0 forbids anywhere in a
// document (control characters other than tab, line feed and carriage
// return, and U+FFFE, U+FFFF) replaced by U+FFFD. Captured output often holds
// terminal escape sequences; left in, they would make the junit document
// unreadable to every XML parser.
std::string xml_chars(std::string_view bytes);

// `bytes` made safe inside a double-quoted XML attribute: text as xml_chars
// makes it, then & < > " ' written as entity references and tab,
// line feed and carriage return as character references.
std::string xml_attribute(std::string_view bytes);

}  // namespace case_runner
