#pragma once

#include <string>
#include <string_view>

#include "case_runner/environment.hpp"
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

// The painter for text reports on `output` under `settings`: colour is asked
// for by "always", or by "auto" with capture on and a terminal as output, and
// then produced only as far as the description of the terminal that TERM in
// `env` names allows. The terminal is looked up only when colour is asked for.
Painter choose_painter(const RunSettings& settings, const ReportOutput& output,
                       const Environment& env);

}  // namespace case_runner
