/*
 * Reads a run of the file into several buffers with the vectored positioned read that the seam
 * holds, through fill_scattered_at.
 */
#include "io/scattered_read.hpp"

#include "io/positioned_read.hpp"
#include "io/pread_seam.hpp"

namespace wrenfallow::dat {

std::expected<std::size_t, IoError> read_scattered_at(const PositionedFile& file, std::span<iovec> pieces,
                                                      std::uint64_t offset) {
  // Loaded once, so one call uses one function throughout.
  const pread_seam::PreadvFunction read_at = pread_seam::current_vectored();
  return fill_scattered_at(pieces, offset, [&file, read_at](const iovec* first, int count, off_t at) {
    return read_at(file.native_handle(), first, count, at);
  });
}

}  // namespace wrenfallow::dat
