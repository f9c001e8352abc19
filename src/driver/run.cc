#include "driver/run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_mode.h"
#include "console/terminal_text.h"
#include "driver/cursor_guard.h"
#include "driver/messages.h"
#include "driver/open_tagline.h"
#include "driver/options.h"
#include "driver/run_settings.h"
#include "driver/usage.h"
#include "present/colors.h"
#include "present/output_writer.h"
#include "present/pass.h"
#include "present/title.h"
#include "source/cache.h"
#include "source/draw.h"
#include "source/tagline_file.h"
#include "source/tagline_search.h"

namespace quiplet {
namespace {

/// The one way a failure ends the run: its message has been written; the
/// usage screen follows, and status 1. Files still open are closed as the
/// run's objects go.
int error_exit(Surroundings& s) {
  show_usage(s.out, s.console);
  return 1;
}

/// How a cache that cannot be kept is met.
enum class CacheFailure {
  /// With its message and the usage text: the user chose its place.
  reported,
  /// In silence, by counting the file: the place is the program's choice.
  passed_over,
};

/// Where the run keeps its count: nothing when no cache can be kept.
struct CachePlace {
  std::optional<std::string> path;
  CacheFailure failure = CacheFailure::reported;
};

/// QUIPLET's directory, or the current one, as ever; but a run whose file
/// was found outside the current directory has nothing of its own there and
/// leaves it untouched: its count goes to the user's cache directory.
CachePlace cache_place(TaglinePlace tagline_place, Surroundings& s) {
  if (tagline_place == TaglinePlace::given || cache_directory_chosen(s.environment) ||
      s.places == nullptr) {
    return CachePlace{cache_path(s.environment), CacheFailure::reported};
  }
  return CachePlace{s.places->user_cache_path(), CacheFailure::passed_over};
}

/// The files no output may be: the tagline file, which the run reads, and
/// the cache file (`cache`, when there is one), whose record a later run
/// would write over the box.
std::vector<FileId> kept_files(const std::optional<TaglineFile>& tagline_file,
                               const std::optional<FileId>& cache) {
  std::vector<FileId> kept;
  if (tagline_file) {
    kept.push_back(tagline_file->stream->id());
  }
  if (cache) {
    kept.push_back(*cache);
  }
  return kept;
}

/// True when the box's file has become the cache file: a new output under
/// the cache's name, made by the scan before any cache existed. The cache
/// would then write its record over the box. Where the cache existed
/// before the scan, the scan itself refused any output that was it, and
/// nothing is looked up again. The output is known by its open file, so a
/// name changed meanwhile cannot pass for it.
bool output_is_new_cache(const RunSettings& settings, const CachePlace& cache,
                         const std::optional<FileId>& cache_before, Surroundings& s) {
  if (!settings.out_file || cache_before || !cache.path) {
    return false;
  }
  std::optional<FileId> output = settings.out_file->id();
  return output && output == s.files.identify(*cache.path);
}

/// The line count from the run's cache. A cache in a place of the
/// program's choosing that cannot be kept costs a count, never the run.
LineCount obtain_count(TaglineFile& tagline_file, const CachePlace& cache, Surroundings& s) {
  if (cache.path) {
    LineCount count = obtain_line_count(tagline_file, s.files, *cache.path);
    if (count.status == CacheStatus::ok || cache.failure == CacheFailure::reported) {
      return count;
    }
  }
  return LineCount{CacheStatus::ok, count_lines(tagline_file), CountSource::count};
}

/// The first pass's draw. A count from the record that offers nothing to
/// draw may be out of date (the file edited to the same size): the file is
/// counted once more and the record rewritten before the run gives up.
std::optional<DrawnTagline> draw_checking_count(TaglineFile& tagline_file, LineCount& count,
                                                const CachePlace& cache, Surroundings& s) {
  std::optional<DrawnTagline> drawn = draw_tagline(tagline_file, count.line_count, s.clock);
  if (!drawn && count.source == CountSource::record && cache.path) {
    count = recount_line_count(tagline_file, s.files, *cache.path);
    drawn = draw_tagline(tagline_file, count.line_count, s.clock);
  }
  return drawn;
}

/// An /A file's default colours do not depend on the terminal, so that the
/// same command makes the same file at the prompt and under cron: the
/// monochrome set when the user declines colour (NO_COLOR), the colour set
/// otherwise. A name from the command line is always in lower case, so it
/// never equals a default, which is in capitals.
void use_file_defaults(RunSettings& settings, const ColorSet& screen_defaults,
                       const Environment& environment) {
  const ColorSet file_defaults =
      default_colors(user_declines_color(environment) ? MODE_BW80 : MODE_COLOR80);
  if (settings.bg_name == screen_defaults.bg_name) {
    settings.bg_name = file_defaults.bg_name;
  }
  if (settings.fg_name == screen_defaults.fg_name) {
    settings.fg_name = file_defaults.fg_name;
  }
}

/// Where the passes put the box: the last output file when one is open,
/// else the screen, else standard output.
PassTarget pass_target(const RunSettings& settings, Surroundings& s) {
  return PassTarget{s.console, s.out, settings.out_file.get(),
                    settings.ansi_mode ? BoxForm::ansi : BoxForm::plain};
}

/// The status of --help or --version once its text is handed on: 0, or 1
/// when standard output lost it. A reader that went away (`| head -1`) has
/// what it wanted and is not told of it.
int gnu_answer_status(bool arrived, Surroundings& s) {
  if (arrived) {
    return 0;
  }
  if (s.out.fate() != WriteFate::reader_gone) {
    report(s.err, Message::error_writing, STANDARD_OUTPUT);
  }
  return 1;
}

/// --help: the usage text as Unix text; --version: the title line.
int answer_gnu_word(ScanOutcome word, Surroundings& s) {
  if (word == ScanOutcome::show_help) {
    return gnu_answer_status(show_help(s.out, s.console), s);
  }
  // A Unix line, so that $(quiplet --version) holds no carriage return.
  s.out.write_unix(std::string(TITLE_LINE) + "\n");
  s.console.set_cursor_shape(CursorShape::normal);
  return gnu_answer_status(s.out.flush(), s);
}

/// What a run has opened and settled once its checks have passed.
struct Run {
  RunSettings settings;
  FoundTagline found;
  CachePlace cache;
  LineCount count;
};

/// Opens the tagline file, then the output files, and refuses an output
/// that is one of the files the run keeps. An exit status when the run
/// ends here.
std::optional<int> open_files(const CommandLine& line, Run& run, Surroundings& s) {
  // Opened before any output file, so that an output naming the same file
  // can be told by the open file itself; a failure is reported only in its
  // turn, after the option scan and the colours.
  run.found = open_tagline(line.tag_path, s.files, s.places);
  run.cache = cache_place(run.found.place, s);
  const std::optional<FileId> cache_before =
      run.cache.path ? s.files.identify(*run.cache.path) : std::nullopt;
  const ScanOutcome outcome =
      take_options(line, run.settings, s.files, kept_files(run.found.file, cache_before));
  switch (outcome) {
    case ScanOutcome::go_on:
      break;
    case ScanOutcome::show_usage:
      return error_exit(s);
    case ScanOutcome::show_help:
    case ScanOutcome::show_version:
      return answer_gnu_word(outcome, s);
    case ScanOutcome::output_failed:
      report(s.err, Message::cannot_open, run.settings.out_path.shown);
      return error_exit(s);
  }
  if (output_is_new_cache(run.settings, run.cache, cache_before, s)) {
    report(s.err, Message::cannot_open, run.settings.out_path.shown);
    return error_exit(s);
  }
  return std::nullopt;
}

/// The colours, the tagline file and its count, each reported in its turn.
/// An exit status when the run ends here.
std::optional<int> check_settings(const ColorSet& screen_defaults, Run& run, Surroundings& s) {
  RunSettings& settings = run.settings;
  if (settings.ansi_mode) {
    use_file_defaults(settings, screen_defaults, s.environment);
  }
  // The colour messages name what the user typed: on a terminal its
  // control bytes are shown, never obeyed.
  UserTextSink color_messages(s.out);
  std::optional<ColorChoice> colors =
      validate_colors(settings.bg_name, settings.fg_name, color_messages);
  if (!colors) {
    return error_exit(s);
  }
  settings.colors = *colors;
  if (!run.found.file) {
    report(s.err, Message::cannot_open, settings.tag_path.shown);
    return error_exit(s);
  }
  // A file found elsewhere is named by where it was found.
  if (run.found.place != TaglinePlace::given) {
    settings.tag_path.shown = run.found.path;
  }
  run.count = obtain_count(*run.found.file, run.cache, s);
  if (run.count.status == CacheStatus::open_failed) {
    report(s.err, Message::cache_open_failed);
    return error_exit(s);
  }
  if (run.count.status == CacheStatus::create_failed) {
    report(s.err, Message::cache_create_failed);
    return error_exit(s);
  }
  return std::nullopt;
}

/// Draws and shows taglines until the user leaves or the box is written.
int draw_loop(Run& run, Surroundings& s) {
  TaglineFile& tagline_file = *run.found.file;
  for (;;) {
    std::optional<DrawnTagline> drawn = draw_checking_count(tagline_file, run.count, run.cache, s);
    if (!drawn) {
      report(s.err, Message::nothing_to_draw, run.settings.tag_path.shown);
      return error_exit(s);
    }
    PassEnd end = present_tagline(pass_target(run.settings, s), run.settings.colors, *drawn,
                                  run.count.line_count);
    if (end == PassEnd::write_failed) {
      // The command line was right, so no usage screen: only what failed.
      report(
          s.err, Message::error_writing,
          run.settings.out_file ? std::string_view(run.settings.out_path.shown) : STANDARD_OUTPUT);
      return 1;
    }
    if (end == PassEnd::done) {
      return 0;
    }
  }
}

}  // namespace

int run_quiplet(const CommandLine& line, Surroundings& s) {
  // Nothing is set up for a word that is answered alone: no console, no
  // file, no cache.
  if (const ScanOutcome gnu_word = gnu_word_alone(line); gnu_word != ScanOutcome::go_on) {
    return answer_gnu_word(gnu_word, s);
  }
  const ColorSet screen_defaults = default_colors(s.console.query_video_mode());
  // Declared before the run's files: they are closed before the cursor is
  // given back.
  CursorGuard cursor(s.console);
  Run run;
  run.settings.bg_name = screen_defaults.bg_name;
  run.settings.fg_name = screen_defaults.fg_name;
  if (std::optional<int> status = open_files(line, run, s)) {
    return *status;
  }
  if (std::optional<int> status = check_settings(screen_defaults, run, s)) {
    return *status;
  }
  return draw_loop(run, s);
}

}  // namespace quiplet
