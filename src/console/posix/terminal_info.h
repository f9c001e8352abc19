// What the terminal database says the user's terminal can do.
#pragma once

#include "console/terminal_mode.h"
#include "platform/environment.h"

namespace quiplet {

/// The traits of the terminal named by TERM, from its entry in the
/// terminal database: cursor addressing, the colour count, the cursor's
/// hide and show sequences. Where there is no entry (or no database, or
/// no library to read it with) the ECMA-48 traits, which a terminal named
/// "dumb" does not get. `fd` is the terminal itself.
TerminalTraits look_up_terminal(const Environment& environment, int fd);

}  // namespace quiplet
