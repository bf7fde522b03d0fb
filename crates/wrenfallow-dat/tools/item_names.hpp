#pragma once

#include <string>

#include "deterministic_random.hpp"

namespace wrenfallow::dat::sample {

// A made-up item or creature name as a client's tables store it: windows-1252
// bytes without a byte-order mark ("\xC9p\xE9e" reads as "Épée"), mixing
// plain ASCII, accented Latin-1 letters and the windows-1252-only characters
// of 0x80-0x9F (euro sign, dashes, typographic quotes, Œ/œ, Š). At most 40
// bytes. Deterministic for a given generator state.
std::string item_name(DeterministicRandom& random);

}  // namespace wrenfallow::dat::sample
