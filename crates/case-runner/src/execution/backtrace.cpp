/*
 * Renders the calling thread's stack as text using the execinfo backtrace calls, and demangles
 * symbol names through the C++ ABI demangler. Off returns an empty string without walking the
 * stack. Short drops frames whose names start in the case_runner namespace, stops after
 * kShortFrameLimit shown frames, and appends a note naming the full style.
 */
#include "execution/backtrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "case_runner/text_format.hpp"

#include "case_runner/environment.hpp"

namespace case_runner::detail {
namespace {

// Frames deeper than this are not captured at all.
constexpr int kMaxFrames = 128;
constexpr int kShortFrameLimit = 32;

struct FreeDeleter {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): __cxa_demangle allocates with malloc
  void operator()(void* p) const noexcept { std::free(p); }
};

// "module(mangled+0x1f) [0x...]" -> the demangled name, or the line unchanged.
std::string readable_frame(std::string_view line) {
  const auto open = line.find('(');
  // The '+' is searched for only after '(', so a '+' in the module path is not taken for the
  // offset.
  const auto plus = line.find('+', open == std::string_view::npos ? 0 : open);
  // "module(+0x1f)" has no symbol between '(' and '+', so the line is kept whole.
  if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
    return std::string(line);
  }
  std::string mangled(line.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, FreeDeleter> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status));
  // When demangling fails, for example on a C name, the bare symbol is returned rather than the
  // whole line.
  if (status != 0 || !demangled) return mangled;
  return demangled.get();
}

bool is_runner_frame(std::string_view frame) {
  return frame.starts_with("case_runner::") || frame.starts_with("void case_runner::");
}

}  // namespace

std::string render_backtrace(BacktraceStyle style) {
  if (style == BacktraceStyle::Off) return {};
  std::array<void*, kMaxFrames> addresses{};
  const int count = ::backtrace(addresses.data(), kMaxFrames);
  // backtrace_symbols returns one malloc'd block holding every string, so a single free releases
  // it. If it returns null, frames are printed as raw addresses.
  std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(addresses.data(), count));

  std::string text = "stack backtrace:\n";
  int shown = 0;
  for (int i = 0; i < count; ++i) {
    const std::string frame = symbols ? readable_frame(symbols.get()[i])
                                      : detail::format("{}", addresses[static_cast<std::size_t>(i)]);
    // Past the limit every remaining frame is skipped. Numbering counts only shown frames, so the
    // indices stay contiguous.
    if (style == BacktraceStyle::Short && (is_runner_frame(frame) || shown == kShortFrameLimit)) {
      continue;
    }
    text += detail::format("{:>4}: {}\n", shown, frame);
    ++shown;
  }
  if (style == BacktraceStyle::Short) {
    text += detail::format(
        "note: some details are omitted, run with `{}=full` for a verbose backtrace.\n",
        kBacktraceVar);
  }
  return text;
}

}  // namespace case_runner::detail
