/*
 * Decides, before anything reaches the terminal, whether a run takes it, then opens either a
 * detached console that touches no terminal or the console the environment gives.
 */
#include "driver/console_choice.h"

#include "console/detached_console.h"
#include "console/terminal.h"
#include "driver/options.h"

namespace quiplet {

ConsoleUse console_use(const CommandLine& line, const StdStream& out) {
  if (gnu_word_alone(line) != ScanOutcome::go_on || print_requested(line)) {
    return ConsoleUse::none;
  }
  // An output run with captured standard output leaves the terminal alone; typed at the prompt, it
  // still takes it.
  if (asks_for_output_file(line) && !out.is_terminal()) {
    return ConsoleUse::none;
  }
  return ConsoleUse::terminal;
}

std::unique_ptr<Console> open_run_console(const CommandLine& line, const StdStream& out,
                                          const Environment& environment) {
  if (console_use(line, out) == ConsoleUse::none) {
    return std::make_unique<DetachedConsole>();
  }
  return open_console(environment);
}

}  // namespace quiplet
