#pragma once

#include <cstddef>
#include <string_view>

namespace case_runner::detail {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogate code
// points, nothing above U+10FFFF, no truncated sequence.
bool is_valid_utf8(std::string_view text) noexcept;

// The length in bytes of the well-formed UTF-8 sequence starting `text`, or
// 1 when `text` does not start with one (a stray byte stands for itself).
// `text` must not be empty.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

}  // namespace case_runner::detail
