/*
 * Decides whether text reports get colour and wraps words in ANSI foreground codes. choose_painter
 * checks the colour setting first and queries the terminal's colour count only when colour is
 * asked for. paint then compares each colour's number with that count.
 */
#include "reports/colour.hpp"

#include "case_runner/text_format.hpp"

#include "process/terminal.hpp"

namespace case_runner {

std::string Painter::paint(std::string_view word, Colour colour) const {
  const int number = static_cast<int>(colour);
  // A colour is used only when its number is below the count. With 4 colours, Red (1) and Yellow
  // (3) are painted but Cyan (6) is not; plain() has 0, so nothing is painted.
  if (colour_count_ <= number) return std::string(word);
  return detail::format("\x1b[3{}m{}\x1b[0m", number, word);
}

namespace {

bool colour_requested(const RunSettings& settings, const ReportOutput& output) {
  switch (settings.colour) {
    case ColourSetting::Always:
      return true;
    case ColourSetting::Never:
      return false;
    case ColourSetting::Auto:
      return settings.capture && output.is_terminal();
  }
  // Reached only for a value outside the enum's cases, and treated as no colour.
  return false;
}

}  // namespace

Painter choose_painter(const RunSettings& settings, const ReportOutput& output,
                       const Environment& env) {
  if (!colour_requested(settings, output)) return Painter::plain();
  return Painter::for_terminal(detail::terminal_colour_count(env));
}

}  // namespace case_runner
