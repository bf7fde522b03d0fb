#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wrenfallow/io/io_error.hpp"

namespace wrenfallow::dat {

// One context frame of the record reader: which declared field failed.
struct ReadContextFrame {
  std::string message;       // "While parsing field 'magic' in DatHeader"
  std::string source_label;  // "crates/wrenfallow-dat/src/lib"
  std::uint32_t line = 0;    // the field's declaration line

  friend bool operator==(const ReadContextFrame&, const ReadContextFrame&) = default;
};

// The record reader's error. Either a plain I/O failure (no frames: a value
// read directly, or inside a hand-written decoder) or that failure wrapped in
// a chain of context frames, innermost first, one per enclosing declared field.
// Plain value type; safe to copy and share between threads.
struct ReadError {
  io::IoError io;
  std::vector<ReadContextFrame> frames;

  // A plain failure with no context.
  static ReadError plain(io::IoError e) { return ReadError{std::move(e), {}}; }
  // Wraps this error in one more (outer) frame.
  ReadError with_frame(ReadContextFrame frame) &&;

  // The plain failure's text, or the framed "Backtrace" block: a line feed, the
  // top bar, the numbered frames with their bold sequences, the bottom bar.
  // Never fails.
  std::string display() const;

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

}  // namespace wrenfallow::dat
