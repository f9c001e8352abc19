// quiplet: shows a tagline drawn at random from a file, framed in a box.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "driver/check_run.h"
#include "driver/console_choice.h"
#include "driver/options.h"
#include "driver/run.h"
#include "platform/default_places.h"
#include "platform/memory_reserve.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

/// Whether the run's whole answer is text on standard output (--check,
/// --print, --help, --version): with that stream closed the answer is
/// lost, and the run fails. A run that draws on the screen or into a file
/// keeps writing to the null device, as ever.
quiplet::StreamStart output_start(const quiplet::CommandLine& line,
                                  const quiplet::ClosedStreams& closed) {
  const bool answers_in_text = quiplet::check_requested(line) || quiplet::print_requested(line) ||
                               quiplet::gnu_word_alone(line) != quiplet::ScanOutcome::go_on;
  return closed.output && answers_in_text ? quiplet::StreamStart::closed
                                          : quiplet::StreamStart::open;
}

int run_program(int argc, char** argv, const quiplet::ClosedStreams& closed) {
  const quiplet::CommandLine line = quiplet::parse_words(quiplet::command_line_words(argc, argv));
  std::unique_ptr<quiplet::Environment> environment = quiplet::make_process_environment();
  std::unique_ptr<quiplet::FileSystem> files = quiplet::make_file_system(*environment);
  std::unique_ptr<quiplet::Clock> clock = quiplet::make_system_clock();
  std::unique_ptr<quiplet::StdStream> out =
      quiplet::make_std_stream(1, *environment, output_start(line, closed));
  std::unique_ptr<quiplet::StdStream> err = quiplet::make_std_stream(2, *environment);
  std::unique_ptr<quiplet::DefaultPlaces> places = quiplet::make_default_places(*environment);

  // A check reads the tagline file and nothing else: no terminal is
  // opened, so a check in a script or an editor leaves the screen alone.
  if (quiplet::check_requested(line)) {
    int status = quiplet::run_check(line.tag_path, *files, *places, *out, *err);
    out->flush();
    err->flush();
    return status;
  }

  std::unique_ptr<quiplet::Console> console = quiplet::open_run_console(line, *out, *environment);

  quiplet::Surroundings surroundings{*console, *files, *clock, *environment, *out, *err, *places};
  // Only --color=auto asks the terminal database, and only for a print.
  if (quiplet::print_requested(line) && line.color_when == quiplet::ColorWhen::automatic &&
      quiplet::standard_output_shows_colors(*environment)) {
    surroundings.out_colors = quiplet::StandardOutputColors::shown;
  }
  int status = quiplet::run_quiplet(line, surroundings);

  // Everything written reaches its stream before the terminal is given back.
  out->flush();
  err->flush();
  console.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const quiplet::ClosedStreams closed = quiplet::prepare_process();
  if (!quiplet::set_memory_aside()) {
    quiplet::report_out_of_memory();
    return 1;
  }
  // Memory that runs out anywhere in the run ends it here, once the run's
  // objects are gone: the terminal given back, every file closed.
  try {
    return run_program(argc, argv, closed);
  } catch (const std::bad_alloc&) {
    quiplet::report_out_of_memory();
    return 1;
  }
}
