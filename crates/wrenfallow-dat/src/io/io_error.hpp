#pragma once

#include "wrenfallow/io/io_error.hpp"

namespace wrenfallow::dat {

// The archive library reports system and end-of-input failures with the shared
// I/O error value.
using IoError = wrenfallow::io::IoError;
using IoErrorKind = wrenfallow::io::IoErrorKind;
using wrenfallow::io::debug_quote;

}  // namespace wrenfallow::dat
