#pragma once

#include <string>
#include <string_view>

namespace case_runner {

// Captured output as text: `bytes` with every ill-formed UTF-8 sequence
// replaced by U+FFFD, one replacement per maximal subpart (the longest
// prefix of a well-formed sequence, or a single byte that starts none), so
// "\xF1\x80\x80\xE1\x80\xC2" gives three replacements. Valid input is
// returned unchanged.
std::string lossy_utf8(std::string_view bytes);

}  // namespace case_runner
