// One run of the program, from its words to its exit status.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "driver/options.h"
#include "platform/clock.h"
#include "platform/default_places.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"

namespace quiplet {

/// Whether standard output is a terminal that shows colours, as --print's
/// --color=auto asks.
enum class StandardOutputColors { none, shown };

/// Everything a run is given besides its words.
struct Surroundings {
  Console& console;
  FileSystem& files;
  Clock& clock;
  const Environment& environment;
  StdStream& out;
  StdStream& err;
  /// Where a run that names no tagline file looks when the current
  /// directory holds none.
  DefaultPlaces& places;
  /// Asked only by a run that prints.
  StandardOutputColors out_colors = StandardOutputColors::none;
};

/// Runs the program on what its words ask for and returns the exit status:
/// 0 after Esc or once the box is written, 1 after the usage screen, and 1
/// after a failure of --print, which writes its message alone.
int run_quiplet(const CommandLine& line, Surroundings& surroundings);

}  // namespace quiplet
