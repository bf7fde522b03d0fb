#include "wrenfallow/dat/io/read_error.hpp"

#include <fmt/format.h>

namespace wrenfallow::dat {
namespace {

// Terminal bold on and off; written whether or not the output is a terminal,
// because the text is a fixed rendering, not a terminal interaction.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kNormal = "\x1b[22m";

std::string repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

}  // namespace

ReadError ReadError::with_frame(ReadContextFrame frame) && {
  frames.push_back(std::move(frame));
  return std::move(*this);
}

std::string ReadError::display() const {
  if (frames.empty()) return io.display();

  std::string out = "\n ╺" + repeat("━", 20) + "┅ Backtrace ┅" + repeat("━", 20) + "╸\n\n";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ReadContextFrame& frame = frames[i];
    std::string message;
    if (i == 0) {
      message = fmt::format("{}Error: {}{}\n    {}{}{}{}", kBold, io.display(), kNormal,
                            "       ", kBold, frame.message, kNormal);
    } else {
      message = frame.message;
    }
    out += fmt::format(" {}: {}{}{}\n     at {}:{}\n", i, kBold, message, kNormal,
                       frame.source_label, frame.line);
  }
  out += "\n ╺" + repeat("━", 53) + "╸\n\n";
  return out;
}

}  // namespace wrenfallow::dat
