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

}  // namespace quiplet
