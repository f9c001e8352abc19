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

/// How a failure ends the run once its message is written.
enum class FailureEnd {
  /// The usage screen follows: the user is at the prompt or in a script of
  /// the DOS kind.
  with_usage,
  /// The message alone, on standard error: standard output is text someone
  /// keeps (a signature, a greeting), and a failure leaves it empty.
  message_only,
};

/// The one way a failure ends the run: its message (none for /?) has been
/// written; unless the run prints, the usage screen follows, then the
/// message again where the usage text scrolled it off the terminal. Status
/// 1. Files still open are closed as the run's objects go.
int error_exit(FailureEnd end, Surroundings& s, const FailureMessage& message = {}) {
  if (end == FailureEnd::with_usage) {
    show_usage(s.out, s.console);
    show_again_below_usage(message, s.out);
  }
  return 1;
}

/// How a cache that cannot be kept is met.
enum class CacheFailure {
  /// With its message and the usage text: the user chose its place.
  reported,
  /// In silence when the current directory may not take a file (its
  /// permissions, a read-only file system): the count is only a speed-up,
  /// and a run from such a directory is no mistake. Reported otherwise.
  passed_over_when_not_permitted,
  /// In silence, by counting the file: the place is the program's choice.
  passed_over,
};

/// Whether the cache's directory is there or made only when a count is kept.
enum class CacheDirectory { given, made_when_counting };

/// Where the run keeps its count: nothing when no cache can be kept.
struct CachePlace {
  std::optional<std::string> path;
  CacheFailure failure = CacheFailure::reported;
  CacheDirectory directory = CacheDirectory::given;
};

/// QUIPLET's directory, or the current one, as ever; but a run whose file
/// was found outside the current directory has nothing of its own there and
/// leaves it untouched: its count goes to the user's cache directory, which
/// is only named here, so that a run that ends before it counts makes none.
CachePlace cache_place(TaglinePlace tagline_place, Surroundings& s) {
  if (cache_directory_chosen(s.environment)) {
    return CachePlace{cache_path(s.environment), CacheFailure::reported};
  }
  if (tagline_place == TaglinePlace::given) {
    return CachePlace{cache_path(s.environment), CacheFailure::passed_over_when_not_permitted};
  }
  return CachePlace{s.places.user_cache_path(), CacheFailure::passed_over,
                    CacheDirectory::made_when_counting};
}

/// Makes the user's cache directory for a run about to count; a directory
/// that cannot be kept leaves the run without a cache.
void prepare_cache_place(CachePlace& cache, Surroundings& s) {
  if (cache.directory == CacheDirectory::made_when_counting && cache.path &&
      !s.places.prepare_user_cache()) {
    cache.path.reset();
  }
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

/// True for a read that failed, of the tagline file or the cache: a disk
/// that cannot be read is news wherever the cache is kept.
bool is_read_failure(CacheStatus status) {
  return status == CacheStatus::cache_read_failed || status == CacheStatus::tagline_read_failed;
}

/// The line count from the run's cache. A cache in a place of the
/// program's choosing that cannot be kept costs a count, never the run.
LineCount obtain_count(TaglineFile& tagline_file, const CachePlace& cache, Surroundings& s) {
  if (cache.path) {
    LineCount count = obtain_line_count(tagline_file, s.files, *cache.path);
    const bool passed_over = cache.failure == CacheFailure::passed_over ||
                             (cache.failure == CacheFailure::passed_over_when_not_permitted &&
                              count.status == CacheStatus::not_permitted);
    if (count.status == CacheStatus::ok || !passed_over || is_read_failure(count.status)) {
      return count;
    }
  }
  return count_without_cache(tagline_file);
}

/// A pass's draw, after the pass that used second `previous`, if any. A
/// count from the record that offers nothing to draw may be out of date
/// (the file edited to the same size): the file is counted once more and
/// the record rewritten before the run gives up.
DrawResult draw_checking_count(TaglineFile& tagline_file, LineCount& count, const CachePlace& cache,
                               std::optional<uint32_t> previous, Surroundings& s) {
  DrawResult draw = draw_tagline(tagline_file, count.line_count, s.clock, previous);
  if (draw.failure == DrawFailure::nothing_drawable && count.source == CountSource::record &&
      cache.path) {
    count = recount_line_count(tagline_file, s.files, *cache.path);
    if (count.status == CacheStatus::tagline_read_failed) {
      return DrawResult{std::nullopt, DrawFailure::read_failed};
    }
    draw = draw_tagline(tagline_file, count.line_count, s.clock, previous);
  }
  return draw;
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

/// Whether --print writes colour sequences: always or never as asked, and
/// by default when standard output is a terminal that shows colours and
/// the user has not declined them (NO_COLOR).
BoxForm printed_form(ColorWhen when, Surroundings& s) {
  switch (when) {
    case ColorWhen::always:
      return BoxForm::ansi;
    case ColorWhen::never:
      return BoxForm::plain;
    case ColorWhen::automatic:
      break;
  }
  const bool colors =
      s.out_colors == StandardOutputColors::shown && !user_declines_color(s.environment);
  return colors ? BoxForm::ansi : BoxForm::plain;
}

/// What a run's words make of it.
struct RunKind {
  /// --print: the box once on standard output as text of this system.
  bool print = false;
  ColorWhen color_when = ColorWhen::automatic;

  FailureEnd failure_end() const {
    return print ? FailureEnd::message_only : FailureEnd::with_usage;
  }
};

/// Where the passes put the box: the last output file when one is open,
/// else the screen, else standard output; printed, as text of this system.
PassTarget pass_target(const RunSettings& settings, const RunKind& kind, Surroundings& s) {
  if (kind.print) {
    return PassTarget{s.console, s.out, nullptr, printed_form(kind.color_when, s), BoxText::system};
  }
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
    report(s.err, Message::error_writing, message_text(Message::standard_output));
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

/// Which of the run's own files a standard stream writes to, if any.
enum class StreamFile { neither, tagline_file, cache_file };

/// What a run has opened and settled once its checks have passed.
struct Run {
  RunKind kind;
  RunSettings settings;
  FoundTagline found;
  CachePlace cache;
  /// The cache file as it was before the run, when there was one.
  std::optional<FileId> cache_before;
  /// Standard output's file: a run never writes into either of its own.
  StreamFile stdout_file = StreamFile::neither;
  LineCount count;
};

/// Finds the tagline file and the cache's place. Opened before any output
/// file, so that an output naming the same file can be told by the open
/// file itself; a failure is reported only in its turn, after the option
/// scan and the colours.
void find_own_files(const CommandLine& line, Run& run, Surroundings& s) {
  run.found = open_tagline(line.tag_path, s.files, s.places);
  run.cache = cache_place(run.found.place, s);
  run.cache_before = run.cache.path ? s.files.identify(*run.cache.path) : std::nullopt;
}

/// Whether `stream` writes into the tagline file or the cache file, told by
/// the file itself, whatever name, link or case led the shell to it.
StreamFile file_of(const StdStream& stream, const Run& run) {
  const std::optional<FileId> id = stream.id();
  if (!id) {
    return StreamFile::neither;
  }
  if (run.found.file && *id == run.found.file->stream->id()) {
    return StreamFile::tagline_file;
  }
  return *id == run.cache_before ? StreamFile::cache_file : StreamFile::neither;
}

/// A standard stream that is one of the run's own files: nothing written
/// to it goes anywhere, so that no message or usage text lands among the
/// taglines or in the cache.
class SilencedStream : public StdStream {
 public:
  void write(std::string_view) override {}
  bool is_terminal() const override { return false; }
  bool shows_glyphs() const override { return false; }
  bool flush() override { return true; }
};

/// True when the box goes to standard output: no output file, and no
/// terminal to show it on.
bool box_to_standard_output(const RunSettings& settings, const Surroundings& s) {
  return !settings.out_file && !s.console.attached();
}

/// Opens the output files, and refuses an output that is one of the files
/// the run keeps. An exit status when the run ends here.
std::optional<int> open_files(const CommandLine& line, Run& run, Surroundings& s) {
  const ScanOutcome outcome =
      take_options(line, run.settings, s.files, kept_files(run.found.file, run.cache_before));
  switch (outcome) {
    case ScanOutcome::go_on:
      break;
    case ScanOutcome::show_usage:
      return error_exit(FailureEnd::with_usage, s);
    case ScanOutcome::show_help:
    case ScanOutcome::show_version:
      return answer_gnu_word(outcome, s);
    case ScanOutcome::output_failed:
      return error_exit(run.kind.failure_end(), s,
                        report(s.err, Message::cannot_open, run.settings.out_path.shown));
  }
  if (output_is_new_cache(run.settings, run.cache, run.cache_before, s)) {
    return error_exit(run.kind.failure_end(), s,
                      report(s.err, Message::cannot_open, run.settings.out_path.shown));
  }
  return std::nullopt;
}

/// The colours, the tagline file and its count, each reported in its turn.
/// An exit status when the run ends here.
std::optional<int> check_settings(const CommandLine& line, const ColorSet& screen_defaults,
                                  Run& run, Surroundings& s) {
  RunSettings& settings = run.settings;
  const FailureEnd failure_end = run.kind.failure_end();
  // A printed box carries the colours an /A file does.
  if (settings.ansi_mode || run.kind.print) {
    use_file_defaults(settings, screen_defaults, s.environment);
  }
  // The colour messages go where the usage text goes, or with the other
  // messages when a printed box keeps standard output for itself.
  StdStream& color_stream = run.kind.print ? s.err : s.out;
  if (line.unknown_color_when) {
    return error_exit(failure_end, s,
                      report(color_stream, Message::invalid_color_when, *line.unknown_color_when));
  }
  // The colour messages name what the user typed: on a terminal its
  // control bytes are shown, never obeyed.
  MessageSink color_message(color_stream);
  std::optional<ColorChoice> colors =
      validate_colors(settings.bg_name, settings.fg_name, color_message);
  if (!colors) {
    color_stream.flush();
    return error_exit(failure_end, s, color_message.message());
  }
  settings.colors = *colors;
  // A file found elsewhere is named by where it was found.
  if (run.found.place != TaglinePlace::given) {
    settings.tag_path.shown = run.found.path;
  }
  if (!run.found.file) {
    return error_exit(failure_end, s, report(s.err, Message::cannot_open, settings.tag_path.shown));
  }
  // The box would go into the file it was drawn from (`quiplet >>` the
  // file, with no terminal): the file cannot take it.
  if (run.stdout_file == StreamFile::tagline_file && box_to_standard_output(settings, s)) {
    return error_exit(failure_end, s, report(s.err, Message::cannot_open, settings.tag_path.shown));
  }
  // Or into the cache, whose record a later run would write over it.
  if (run.stdout_file == StreamFile::cache_file && box_to_standard_output(settings, s)) {
    return error_exit(failure_end, s, report(s.err, Message::error_opening, cache_file_shown()));
  }
  prepare_cache_place(run.cache, s);
  run.count = obtain_count(*run.found.file, run.cache, s);
  // A cache file that is there but may not be written cannot be opened,
  // whatever keeps the user from writing it.
  if (run.count.status == CacheStatus::open_failed ||
      (run.count.status == CacheStatus::not_permitted && run.cache_before)) {
    return error_exit(failure_end, s, report(s.err, Message::error_opening, cache_file_shown()));
  }
  if (run.count.status == CacheStatus::create_failed ||
      run.count.status == CacheStatus::not_permitted) {
    return error_exit(failure_end, s, report(s.err, Message::error_creating, cache_file_shown()));
  }
  // The command line was right, so no usage screen: only what failed.
  if (run.count.status == CacheStatus::cache_read_failed) {
    report(s.err, Message::error_reading, cache_file_shown());
    return 1;
  }
  if (run.count.status == CacheStatus::tagline_read_failed) {
    report(s.err, Message::error_reading, settings.tag_path.shown);
    return 1;
  }
  return std::nullopt;
}

/// Which earlier outputs a step empties.
enum class EarlierOutputs {
  /// Those that are the last file under another name: emptied before the
  /// box is written into that file, so that it keeps the box.
  the_last_file,
  /// The others, once the box is written: a write that failed leaves them
  /// as they were (an existing file whole, a new one not there).
  other_files,
};

/// Empties the files of earlier /O or /A words that `which` names. One
/// that cannot be emptied keeps what it held, and the run goes on.
void leave_earlier_outputs_empty(RunSettings& settings, EarlierOutputs which) {
  const std::optional<FileId> last = settings.out_file->id();
  std::vector<std::unique_ptr<OutputFile>> kept;
  for (std::unique_ptr<OutputFile>& earlier : settings.earlier_out_files) {
    const bool is_last = earlier->id() == last;
    if (is_last == (which == EarlierOutputs::the_last_file)) {
      earlier->finish();
    } else {
      kept.push_back(std::move(earlier));
    }
  }
  settings.earlier_out_files = std::move(kept);
}

/// Draws and shows taglines until the user leaves or the box is written.
/// Enter asks for another tagline: each pass draws as a second no earlier
/// pass has used, however fast the keys come.
int draw_loop(Run& run, Surroundings& s) {
  TaglineFile& tagline_file = *run.found.file;
  std::optional<uint32_t> previous_second;
  for (;;) {
    DrawResult draw = draw_checking_count(tagline_file, run.count, run.cache, previous_second, s);
    if (draw.failure == DrawFailure::read_failed) {
      // The box of the last pass stays on the screen, and the message
      // follows it as the shell's own text would; no usage screen, as the
      // command line was right.
      s.console.give_back();
      report(s.err, Message::error_reading, run.settings.tag_path.shown);
      return 1;
    }
    if (!draw.drawn) {
      return error_exit(run.kind.failure_end(), s,
                        report(s.err, Message::nothing_to_draw, run.settings.tag_path.shown));
    }
    if (run.settings.out_file) {
      leave_earlier_outputs_empty(run.settings, EarlierOutputs::the_last_file);
    }
    PassEnd end = present_tagline(pass_target(run.settings, run.kind, s), run.settings.colors,
                                  *draw.drawn, run.count.line_count);
    if (end == PassEnd::done && run.settings.out_file) {
      leave_earlier_outputs_empty(run.settings, EarlierOutputs::other_files);
    }
    if (end == PassEnd::write_failed) {
      // A reader that went away from the printed box (`--print | head -1`)
      // has what it wanted, as with --help.
      if (run.kind.print && s.out.fate() == WriteFate::reader_gone) {
        return 1;
      }
      // The command line was right, so no usage screen: only what failed.
      report(s.err, Message::error_writing,
             run.settings.out_file ? std::string_view(run.settings.out_path.shown)
                                   : message_text(Message::standard_output));
      return 1;
    }
    if (end == PassEnd::done) {
      return 0;
    }
    previous_second = draw.drawn->second;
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
  run.kind = RunKind{print_requested(line), line.color_when};
  run.settings.bg_name = screen_defaults.bg_name;
  run.settings.fg_name = screen_defaults.fg_name;
  find_own_files(line, run, s);
  run.stdout_file = file_of(s.out, run);
  SilencedStream silenced_out;
  SilencedStream silenced_err;
  Surroundings guarded{s.console,
                       s.files,
                       s.clock,
                       s.environment,
                       run.stdout_file == StreamFile::neither ? s.out : silenced_out,
                       file_of(s.err, run) == StreamFile::neither ? s.err : silenced_err,
                       s.places,
                       s.out_colors};
  if (std::optional<int> status = open_files(line, run, guarded)) {
    return *status;
  }
  if (std::optional<int> status = check_settings(line, screen_defaults, run, guarded)) {
    return *status;
  }
  return draw_loop(run, guarded);
}

}  // namespace quiplet
