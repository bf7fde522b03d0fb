/*
 * Shuffles cases reproducibly with a Fisher–Yates pass whose draws come from chaining SipHash over
 * the seed and a digest of the kept case names, so the same seed and the same list give the same
 * order.
 */
#include "selection/shuffle.hpp"

#include <chrono>
#include <utility>

#include "selection/siphash.hpp"

namespace case_runner::detail {
namespace {

// A generator whose state moves by hashing it together with the names
// digest, so the order depends on the seed and on which cases were kept.
class ShuffleDraws {
 public:
  ShuffleDraws(std::uint64_t seed, std::uint64_t names_digest) noexcept
      : state_(seed), names_digest_(names_digest) {}

  std::uint64_t next() noexcept {
    SipHasher13 hasher;
    hasher.write_u64_le(state_);
    hasher.write_u64_le(names_digest_);
    state_ = hasher.finish();
    return state_;
  }

 private:
  std::uint64_t state_;
  std::uint64_t names_digest_;
};

}  // namespace

std::uint64_t case_names_digest(std::span<const CaseDescriptor> cases) noexcept {
  SipHasher13 hasher;
  hasher.write_u64_le(cases.size());
  for (const CaseDescriptor& c : cases) {
    // Each name is framed by a value before it and by the 0xFF byte and a value after it, so the
    // boundaries between names are hashed too.
    hasher.write_u64_le(2);
    hasher.write(c.name);
    hasher.write_u8(0xFF);
    hasher.write_u64_le(0);
  }
  return hasher.finish();
}

void shuffle_cases(std::span<CaseDescriptor> cases, std::uint64_t seed) noexcept {
  ShuffleDraws draws(seed, case_names_digest(cases));
  const std::size_t n = cases.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t r = draws.next();
    // Because i < n, the divisor is at least 1; e.g. with n = 4, i = 1 and r = 10, j = 1 + 10 % 3
    // = 2.
    const std::size_t j = i + static_cast<std::size_t>(r % (n - i));
    std::swap(cases[i], cases[j]);
  }
}

std::uint64_t shuffle_seed_from_clock() noexcept {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

}  // namespace case_runner::detail
