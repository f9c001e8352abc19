#include "console/posix/terminal_info.h"

#include <string>

#include "console/posix/terminfo_library.h"

namespace quiplet {

namespace {

/// A string capability, or empty when the entry lacks it.
std::string capability(const TerminfoLibrary& library, const char* name) {
  const char* value = library.tigetstr(name);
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
  const TerminfoLibrary* library = terminfo_library();
  if (library == nullptr) {
    return ecma48_traits(environment);
  }
  int found = 0;
  // With a result to fill, a missing entry is reported there rather than
  // printed.
  if (library->setupterm(term->c_str(), fd, &found) != 0 || found != 1) {
    return ecma48_traits(environment);
  }
  TerminalTraits traits;
  traits.addressable = !capability(*library, "cup").empty();
  const int colors = library->tigetnum("colors");
  traits.colors = colors > 0 ? colors : 0;
  traits.hide_cursor = capability(*library, "civis");
  traits.show_cursor = capability(*library, "cnorm");
  library->del_curterm(library->set_curterm(nullptr));
  return traits;
}

}  // namespace quiplet
