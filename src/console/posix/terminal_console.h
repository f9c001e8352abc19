// The console on a terminal device: a screen model mirrored onto the
// terminal with escape sequences, and keys read in raw mode.
#pragma once

#include <memory>

#include "console/console.h"
#include "console/terminal_mode.h"
#include "platform/environment.h"

namespace quiplet {

/// The console on terminal `fd`, which it takes over and closes at the
/// end, drawn as `traits` allow. Glyphs go out in UTF-8 when `utf8`, else
/// as ASCII stand-ins. The terminal's modes stay as they are until the
/// first wait for a key; from then on it reads raw keys until the end.
/// The cursor is hidden only where it can be shown again. Nothing (and
/// `fd` closed) when `fd` is not a terminal.
std::unique_ptr<Console> make_terminal_console(int fd, const Environment& environment, bool utf8,
                                               TerminalTraits traits);

}  // namespace quiplet
