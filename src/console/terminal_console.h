// The console on a terminal device: a screen model mirrored onto the
// terminal with escape sequences, and keys read in raw mode.
#pragma once

#include <memory>

#include "console/console.h"
#include "platform/environment.h"

namespace quiplet {

/// The console on terminal `fd`, which it takes over and closes at the
/// end. Glyphs go out in UTF-8 when `utf8`, else as ASCII stand-ins.
/// Nothing (and `fd` closed) when `fd` is not a terminal.
std::unique_ptr<Console> make_terminal_console(int fd, const Environment& environment, bool utf8);

}  // namespace quiplet
