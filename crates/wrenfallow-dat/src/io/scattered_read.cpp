#include "io/scattered_read.hpp"

#include <atomic>

#include "io/positioned_read.hpp"
#include "io/pread_seam.hpp"

namespace wrenfallow::dat {
namespace {

// Relaxed: the function is swapped only by tests, never to order other memory.
std::atomic<pread_seam::PreadvFunction> active_preadv{&::preadv};

}  // namespace

void pread_seam::set_vectored(PreadvFunction function) noexcept {
  active_preadv.store(function != nullptr ? function : &::preadv, std::memory_order_relaxed);
}

std::expected<std::size_t, IoError> read_scattered_at(const PositionedFile& file, std::span<iovec> pieces,
                                                      std::uint64_t offset) {
  const pread_seam::PreadvFunction read_at = active_preadv.load(std::memory_order_relaxed);
  return fill_scattered_at(pieces, offset, [&file, read_at](const iovec* first, int count, off_t at) {
    return read_at(file.native_handle(), first, count, at);
  });
}

}  // namespace wrenfallow::dat
