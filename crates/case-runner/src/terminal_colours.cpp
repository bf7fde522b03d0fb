#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "colour.hpp"

namespace case_runner {

int terminal_colour_count() {
  const char* name = std::getenv("TERM");
  if (name == nullptr || *name == '\0') return 0;
  // With an error out-parameter setupterm reports a missing description
  // through it instead of printing and exiting.
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(name, STDOUT_FILENO, &error) != OK || error != 1) return 0;
  const int colours = tigetnum("colors");
  // Leave ncurses as it was: the loaded description is only needed here.
  del_curterm(set_curterm(previous));
  return colours > 0 ? colours : 0;
}

}  // namespace case_runner
