#pragma once

#include <cstdint>
#include <span>

#include "case_runner/descriptor.hpp"

namespace case_runner::detail {

// The digest of the cases' names that every shuffle draw mixes in:
// SipHash-1-3 (keys 0) over the count as 64-bit little-endian, then for each
// case the value 2, its name, the byte 0xFF and the value 0 (64-bit LE).
std::uint64_t case_names_digest(std::span<const CaseDescriptor> cases) noexcept;

// Permutes `cases` in place, deterministically for a given seed and list of
// cases: position i swaps with i + (draw mod remaining), where each draw
// hashes the previous state with the names digest.
void shuffle_cases(std::span<CaseDescriptor> cases, std::uint64_t seed) noexcept;

// The seed used when shuffling without one: the system time in nanoseconds
// since the Unix epoch, reduced to 64 bits.
std::uint64_t shuffle_seed_from_clock() noexcept;

}  // namespace case_runner::detail
