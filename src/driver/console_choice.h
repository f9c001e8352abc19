// Which console a run takes, decided once before anything is sent to the
// terminal.
#pragma once

#include <memory>

#include "console/console.h"
#include "driver/options.h"
#include "platform/environment.h"
#include "platform/text_sink.h"

namespace quiplet {

enum class ConsoleUse {
  /// The controlling terminal: the screen of an interactive run, or the
  /// screen an /O or /A run typed at the prompt clears.
  terminal,
  /// No terminal at all: nothing is opened, cleared or set on it.
  none,
};

/// The interactive screen always takes the terminal, whatever standard
/// output is (`quiplet > file` still shows it). An /O or /A run takes it
/// only when its standard output is the terminal too: otherwise it runs in
/// a script, a pipe or a signature command, and the terminal it happens to
/// have belongs to someone who is reading something else. A run that only
/// answers --help or --version, and one that prints, never takes it.
ConsoleUse console_use(const CommandLine& line, const StdStream& out);

/// The console `console_use` chose for the run.
std::unique_ptr<Console> open_run_console(const CommandLine& line, const StdStream& out,
                                          const Environment& environment);

}  // namespace quiplet
