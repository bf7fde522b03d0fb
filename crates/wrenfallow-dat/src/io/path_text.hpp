#pragma once

#include <string>
#include <string_view>

namespace wrenfallow::dat {

// Renderings of file-system paths, whose bytes need not be valid UTF-8.

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by one
// U+FFFD replacement character; the display form of a path.
std::string lossy_utf8(std::string_view bytes);

// `bytes` in double quotes, escaped like any debug text, with each byte of an
// ill-formed sequence written as \xNN; the debug form of a path.
std::string debug_quote_bytes(std::string_view bytes);

}  // namespace wrenfallow::dat
