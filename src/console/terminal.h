// The console on the controlling terminal (the console window on Windows).
#pragma once

#include <memory>

#include "console/console.h"
#include "platform/environment.h"

namespace quiplet {

/// The console on /dev/tty, put into raw mode until the object is
/// destroyed (or a terminating signal arrives); on Windows the process's
/// console, its modes likewise held until then. When there is no terminal,
/// a detached console whose attached() is false.
std::unique_ptr<Console> open_console(const Environment& environment);

/// True when standard output is a terminal that shows colour sequences: on
/// POSIX one whose entry in the terminal database has colours, on Windows a
/// console that already takes the sequences. Only asked: nothing is sent
/// to the terminal and none of its modes change.
bool standard_output_shows_colors(const Environment& environment);

}  // namespace quiplet
