#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wrenfallow::dat::fuzz {

// The compressed-entry format decoded the slow, obvious way: one token at a
// time, every byte appended with push_back, every end test spelled out in the
// order the format fixes. The library's decoder takes shortcuts for speed
// (whole groups at once, wide copies, a reservation sized from the stream);
// this one takes none, so any input on which the two disagree exposes a fault
// in a shortcut. A back-reference met while the output is empty is skipped,
// the choice the library documents. When `consumed` is given it receives the
// number of input bytes read before decoding stopped (all of an input shorter
// than 4 bytes). Pure.
std::vector<std::uint8_t> plain_lrs_decode(std::span<const std::uint8_t> input,
                                           std::size_t* consumed = nullptr);

}  // namespace wrenfallow::dat::fuzz
