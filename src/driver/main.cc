// quiplet: shows a tagline drawn at random from a file, framed in a box.
#include <memory>
#include <string>
#include <vector>

#include "driver/check_run.h"
#include "driver/console_choice.h"
#include "driver/options.h"
#include "driver/run.h"
#include "platform/default_places.h"
#include "platform/process.h"
#include "platform/system.h"
#include "source/tagline_search.h"

namespace {

/// The file a check reads: the one named by /T, else the one a run would
/// find in the default places.
quiplet::TypedPath checked_path(const std::vector<std::string>& words, quiplet::FileSystem& files,
                                quiplet::DefaultPlaces& places) {
  quiplet::TypedPath path = quiplet::final_tag_path(words);
  if (path.source == quiplet::TagPathSource::default_name) {
    quiplet::FoundTagline found = quiplet::find_default_tagline(path.as_typed, files, &places);
    if (found.place != quiplet::TaglinePlace::given) {
      path = quiplet::TypedPath{found.path, found.path, quiplet::TagPathSource::default_name};
    }
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  quiplet::prepare_process();
  std::unique_ptr<quiplet::Environment> environment = quiplet::make_process_environment();
  std::unique_ptr<quiplet::FileSystem> files = quiplet::make_file_system();
  std::unique_ptr<quiplet::Clock> clock = quiplet::make_system_clock();
  std::unique_ptr<quiplet::StdStream> out = quiplet::make_std_stream(1);
  std::unique_ptr<quiplet::StdStream> err = quiplet::make_std_stream(2);
  const std::vector<std::string> words = quiplet::command_line_words(argc, argv);
  std::unique_ptr<quiplet::DefaultPlaces> places = quiplet::make_default_places(*environment);

  // A check reads the tagline file and nothing else: no terminal is
  // opened, so a check in a script or an editor leaves the screen alone.
  if (quiplet::check_requested(words)) {
    int status = quiplet::run_check(checked_path(words, *files, *places), *files, *out, *err);
    out->flush();
    err->flush();
    return status;
  }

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
