#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "io/io_error.hpp"
#include "format/little_endian.hpp"
#include "wrenfallow/dat/io/positioned_file.hpp"

namespace wrenfallow::dat {

// A read position over an open file, the file counterpart of ByteCursor for
// the record reader. The position is this object's own: reading goes through
// positioned reads and never moves the file's shared read position. Integers
// are little-endian. Borrows the file; not thread-safe itself (the position
// moves), though several sources may read one file at once.
class FileSource {
 public:
  FileSource(const PositionedFile& file, std::uint64_t position) noexcept
      : file_(&file), position_(position) {}

  std::uint64_t position() const noexcept { return position_; }
  void set_position(std::uint64_t position) noexcept { position_ = position; }

  // Four bytes, least significant first. At end of file fails with "failed to
  // fill whole buffer"; the position is then unspecified.
  std::expected<std::uint32_t, IoError> read_u32_le() {
    std::array<std::uint8_t, 4> bytes{};
    if (auto read = file_->read_exact_at_compat(bytes, position_); !read) {
      return std::unexpected(read.error());
    }
    position_ += bytes.size();
    return format::load_u32(bytes.data());
  }

  // Reads into `out` until it is full or the file ends; yields the count and
  // moves on by it. On a system error the position stays where it was and
  // what `out` holds is unspecified.
  std::expected<std::size_t, IoError> read_at_most(std::span<std::uint8_t> out) {
    auto got = file_->read_at_most(out, position_);
    if (got) position_ += *got;
    return got;
  }

 private:
  const PositionedFile* file_;
  std::uint64_t position_;
};

}  // namespace wrenfallow::dat
