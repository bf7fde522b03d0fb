#pragma once

#include <string>
#include <string_view>

namespace wrenfallow::dat {

// Renderings of file-system paths, whose bytes need not be valid UTF-8 (the
// display form is wrenfallow::utf8::lossy).

// `bytes` in double quotes, escaped like any debug text, with each byte of an
// ill-formed sequence written as \xNN; the debug form of a path.
std::string debug_quote_bytes(std::string_view bytes);

}  // namespace wrenfallow::dat
