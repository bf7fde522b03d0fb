#include "process/terminal.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace case_runner::detail {

int terminal_colour_count(const Environment& env) {
  const auto name = env.var("TERM");
  if (!name || name->empty()) return 0;
  // With an error out-parameter setupterm reports a missing description
  // through it instead of printing and exiting.
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(name->c_str(), STDOUT_FILENO, &error) != OK || error != 1) return 0;
  const int colours = tigetnum("colors");
  // Leave ncurses as it was: the loaded description is only needed here.
  del_curterm(set_curterm(previous));
  return colours > 0 ? colours : 0;
}

}  // namespace case_runner::detail
