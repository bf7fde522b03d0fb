/*
 * Serves reads from one read-ahead buffer when they fall wholly inside it and sends every other
 * read to the file. expect_chain_at is the only call that moves or refills the window, so the
 * pointer from bytes_at stays valid until it is called again. A refill that fails leaves the
 * window empty, and the reads that follow go to the file.
 */
#include "io/read_window.hpp"

#include <algorithm>
#include <cstring>

namespace wrenfallow::dat {

ReadWindow::ReadWindow(const PositionedFile& file, std::size_t window_bytes)
    : file_(&file), window_bytes_(static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes, file.length()))) {}

void ReadWindow::expect_chain_at(std::uint64_t offset, std::size_t span) {
  // A refill happens only for a chain starting less than half a window after the previous one.
  // With a 4096-byte window and the previous chain at 1000, a chain at 2500 refills, one at 900 or
  // at 4000 does not.
  const bool after_previous =
      has_previous_ && offset > previous_chain_ && offset - previous_chain_ < window_bytes_ / 2;
  previous_chain_ = offset;
  has_previous_ = true;
  // Subtractions rather than offset + span, so a huge span cannot wrap.
  const bool inside = offset >= window_start_ && offset - window_start_ < window_filled_ &&
                      span <= window_filled_ - (offset - window_start_);
  if (inside || !after_previous) return;

  // Emptied before the read so that a failed or skipped refill never leaves stale bytes to be
  // served.
  window_filled_ = 0;
  if (offset >= file_->length()) return;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes_, file_->length() - offset));
  if (!window_) window_ = std::make_unique_for_overwrite<std::uint8_t[]>(window_bytes_);  // NOLINT(*-avoid-c-arrays)
  const auto got = file_->read_at_most(std::span(window_.get(), wanted), offset);
  if (!got) return;  // the chain's own reads will meet the failure, or not
  window_start_ = offset;
  window_filled_ = *got;
}

bool ReadWindow::holds(std::size_t size, std::uint64_t offset) const noexcept {
  return offset >= window_start_ && offset - window_start_ <= window_filled_ &&
         size <= window_filled_ - (offset - window_start_);
}

const std::uint8_t* ReadWindow::bytes_at(std::uint64_t offset, std::size_t size) const noexcept {
  if (size == 0 || !holds(size, offset)) return nullptr;
  return window_.get() + (offset - window_start_);
}

std::expected<void, IoError> ReadWindow::read_exact_at_compat(std::span<std::uint8_t> buffer,
                                                              std::uint64_t offset) const {
  if (!holds(buffer.size(), offset)) return file_->read_exact_at_compat(buffer, offset);
  // window_ may still be null while nothing is filled, and holds accepts size 0, so empty buffers
  // return before memcpy.
  if (buffer.empty()) return {};
  std::memcpy(buffer.data(), window_.get() + (offset - window_start_), buffer.size());
  return {};
}

std::expected<std::size_t, IoError> ReadWindow::read_at_most(std::span<std::uint8_t> buffer,
                                                             std::uint64_t offset) const {
  if (!holds(buffer.size(), offset)) return file_->read_at_most(buffer, offset);
  if (buffer.empty()) return 0;
  std::memcpy(buffer.data(), window_.get() + (offset - window_start_), buffer.size());
  return buffer.size();
}

}  // namespace wrenfallow::dat
