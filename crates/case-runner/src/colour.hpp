#pragma once

#include <string>
#include <string_view>

#include "case_runner/report.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {

// The terminal colour numbers the reports use.
enum class Colour { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

// Writes words in colour, or plain when colour is off. A word is coloured by
// setting the foreground colour, writing the word and resetting attributes,
// and only when the terminal has at least that many colours.
class Painter {
 public:
  // Never colours.
  static Painter plain() { return Painter(0); }
  // Colours for a terminal that reports `colour_count` colours.
  static Painter for_terminal(int colour_count) { return Painter(colour_count); }

  std::string paint(std::string_view word, Colour colour) const;
  bool colours_anything() const noexcept { return colour_count_ > 0; }

 private:
  explicit Painter(int colour_count) : colour_count_(colour_count) {}
  int colour_count_;
};

// The number of colours of the terminal that TERM names, from its description
// in the terminal capability database (searched through TERMINFO,
// TERMINFO_DIRS, ~/.terminfo and the system directories); 0 when TERM is
// unset or empty or no description is found. Prints nothing. Reads the
// process environment and ncurses' global state: main thread only.
int terminal_colour_count();

// The painter for text reports on `output` under `settings`: colour is asked
// for by "always", or by "auto" with capture on and a terminal as output, and
// then produced only as far as the terminal's description allows.
Painter choose_painter(const RunSettings& settings, const ReportOutput& output);

}  // namespace case_runner
