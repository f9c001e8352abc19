#include "console/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/detached_console.h"
#include "console/posix/terminal_console.h"
#include "console/posix/terminal_info.h"
#include "platform/posix/locale.h"

namespace quiplet {

std::unique_ptr<Console> open_console(const Environment& environment) {
  // The controlling terminal rather than standard input and output, so the
  // screen shows and keys come even when those are redirected.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return std::make_unique<DetachedConsole>();
  }
  const TerminalTraits traits = look_up_terminal(environment, fd);
  if (!traits.addressable) {
    // A terminal that cannot place the cursor cannot show a screen; it
    // gets the box as text, as a run without a terminal does.
    close(fd);
    return std::make_unique<DetachedConsole>();
  }
  std::unique_ptr<Console> console =
      make_terminal_console(fd, environment, locale_is_utf8(environment), traits);
  if (!console) {
    return std::make_unique<DetachedConsole>();
  }
  return console;
}

bool standard_output_shows_colors(const Environment& environment) {
  return isatty(STDOUT_FILENO) == 1 && look_up_terminal(environment, STDOUT_FILENO).colors > 0;
}

}  // namespace quiplet
