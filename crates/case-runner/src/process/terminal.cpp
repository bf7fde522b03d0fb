#include "process/terminal.hpp"

#include <curses.h>
#include <dlfcn.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace case_runner::detail {
namespace {

// The terminal capability library's entry points. It is loaded the first time
// colour is in question rather than linked: most runs never ask it anything,
// and loading it costs every process start its lookup and relocations.
struct TerminfoLibrary {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how dlsym hands out functions
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<TerminfoLibrary> load_terminfo() {
  // The library alone, or the full curses library that contains it.
  constexpr std::array kNames = {"libtinfo.so.6", "libncursesw.so.6", "libncurses.so.6"};
  for (const char* name : kNames) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    TerminfoLibrary found;
    if (resolve(library, "setupterm", found.setupterm) && resolve(library, "tigetnum", found.tigetnum) &&
        resolve(library, "set_curterm", found.set_curterm) &&
        resolve(library, "del_curterm", found.del_curterm)) {
      return found;  // stays loaded for the rest of the process
    }
    dlclose(library);
  }
  return std::nullopt;
}

}  // namespace

int terminal_colour_count(const Environment& env) {
  const auto name = env.var("TERM");
  if (!name || name->empty()) return 0;
  static const std::optional<TerminfoLibrary> terminfo = load_terminfo();
  if (!terminfo) return 0;
  // Leave the library's current terminal as it was: the description loaded
  // here is only needed for this one question. With an error out-parameter
  // setupterm reports a missing description through it instead of printing
  // and exiting.
  TERMINAL* const previous = terminfo->set_curterm(nullptr);
  int error = 0;
  int colours = 0;
  if (terminfo->setupterm(name->c_str(), STDOUT_FILENO, &error) == OK && error == 1) {
    colours = terminfo->tigetnum("colors");
    terminfo->del_curterm(terminfo->set_curterm(previous));
  } else {
    terminfo->set_curterm(previous);
  }
  return colours > 0 ? colours : 0;
}

}  // namespace case_runner::detail
