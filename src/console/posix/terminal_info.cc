#include "console/posix/terminal_info.h"

#include <curses.h>
#include <term.h>

#include <string>

namespace quiplet {

namespace {

/// A string capability, or empty when the entry lacks it.
std::string capability(const char* name) {
  // The database's functions take names as char* but do not change them.
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return {};
  }
  return value;
}

}  // namespace

TerminalTraits look_up_terminal(const Environment& environment, int fd) {
  const auto term = environment.get("TERM");
  if (!term || term->empty()) {
    return ecma48_traits(environment);
  }
  int found = 0;
  // With a result to fill, a missing entry is reported there rather than
  // printed.
  if (setupterm(term->c_str(), fd, &found) != OK || found != 1) {
    return ecma48_traits(environment);
  }
  TerminalTraits traits;
  traits.addressable = !capability("cup").empty();
  const int colors = tigetnum(const_cast<char*>("colors"));
  traits.colors = colors > 0 ? colors : 0;
  traits.hide_cursor = capability("civis");
  traits.show_cursor = capability("cnorm");
  del_curterm(cur_term);
  return traits;
}

}  // namespace quiplet
