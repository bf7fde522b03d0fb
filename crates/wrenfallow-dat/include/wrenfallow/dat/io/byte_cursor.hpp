#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>

#include "wrenfallow/io/io_error.hpp"

namespace wrenfallow::dat {

// A read position over bytes held in memory. Decoders read from it and leave
// it just after the last byte they consumed; its position is the number of
// bytes consumed. Integers are little-endian. A read that would run past the
// end fails with IoError::unexpected_eof() ("failed to fill whole buffer") and
// leaves the position where it was. Does not own the bytes; not thread-safe.
// (The loads are written out here rather than shared with the library's
// format code, which is private: this header is installed on its own.)
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const std::uint8_t> data) noexcept : data_(data) {}

  std::size_t position() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return data_.size() - pos_; }
  std::size_t size() const noexcept { return data_.size(); }
  // Moves to `pos`, clamped to the end of the data.
  void set_position(std::size_t pos) noexcept { pos_ = pos < data_.size() ? pos : data_.size(); }

  std::expected<std::uint8_t, io::IoError> read_u8() noexcept {
    if (remaining() < 1) return std::unexpected(io::IoError::unexpected_eof());
    return data_[pos_++];
  }

  std::expected<std::uint16_t, io::IoError> read_u16_le() noexcept {
    if (remaining() < 2) return std::unexpected(io::IoError::unexpected_eof());
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }

  std::expected<std::uint32_t, io::IoError> read_u32_le() noexcept {
    if (remaining() < 4) return std::unexpected(io::IoError::unexpected_eof());
    const std::uint8_t* p = data_.data() + pos_;
    pos_ += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }

  // Fills all of `out`, or fails without consuming anything.
  std::expected<void, io::IoError> read_exact(std::span<std::uint8_t> out) noexcept {
    if (remaining() < out.size()) return std::unexpected(io::IoError::unexpected_eof());
    if (!out.empty()) std::memcpy(out.data(), data_.data() + pos_, out.size());
    pos_ += out.size();
    return {};
  }

  // The next `n` bytes without copying them, or fails without consuming anything.
  std::expected<std::span<const std::uint8_t>, io::IoError> take(std::size_t n) noexcept {
    if (remaining() < n) return std::unexpected(io::IoError::unexpected_eof());
    auto view = data_.subspan(pos_, n);
    pos_ += n;
    return view;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace wrenfallow::dat
