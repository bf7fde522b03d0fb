#pragma once

#include <string>
#include <string_view>

namespace case_runner {

// `text` as XML character data that keeps the junit document on one line:
// every "]]>" becomes "]]]]><![CDATA[>", then every "<?" becomes
// "<]]><![CDATA[?", then every line feed becomes "]]>&#xA;<![CDATA[", then
// the empty sections "<![CDATA[]]>" this leaves are removed, and the result
// is wrapped in "<![CDATA[" ... "]]>". `text` must already hold only
// characters XML allows (pass it through xml_chars first).
std::string to_cdata(std::string_view text);

}  // namespace case_runner
