#pragma once

#include "case_runner/environment.hpp"

namespace case_runner::detail {

// The number of colours of the terminal that TERM in `env` names, from its
// description in the terminal capability database (searched through
// TERMINFO, TERMINFO_DIRS, ~/.terminfo and the system directories); 0 when
// TERM is absent or empty, no description is found or the system has no
// ncurses library to read the database with (it is loaded on the first call
// that needs it). Prints nothing. Uses ncurses' global state: main thread only.
int terminal_colour_count(const Environment& env);

}  // namespace case_runner::detail
