// quiplet: shows a tagline drawn at random from a file, framed in a box.
#include <memory>
#include <string>
#include <vector>

#include "driver/console_choice.h"
#include "driver/run.h"
#include "platform/default_places.h"
#include "platform/process.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  quiplet::prepare_process();
  std::unique_ptr<quiplet::Environment> environment = quiplet::make_process_environment();
  std::unique_ptr<quiplet::FileSystem> files = quiplet::make_file_system();
  std::unique_ptr<quiplet::Clock> clock = quiplet::make_system_clock();
  std::unique_ptr<quiplet::StdStream> out = quiplet::make_std_stream(1);
  std::unique_ptr<quiplet::StdStream> err = quiplet::make_std_stream(2);
  const std::vector<std::string> words(argv, argv + argc);
  std::unique_ptr<quiplet::DefaultPlaces> places = quiplet::make_default_places(*environment);
  std::unique_ptr<quiplet::Console> console = quiplet::open_run_console(words, *out, *environment);

  quiplet::Surroundings surroundings{*console, *files, *clock, *environment, *out, *err};
  surroundings.places = places.get();
  int status = quiplet::run_quiplet(words, surroundings);

  // Everything written reaches its stream before the terminal is given back.
  out->flush();
  err->flush();
  console.reset();
  return status;
}
