#include "driver/run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal_mode.h"
#include "driver/options.h"
#include "driver/run_settings.h"
#include "driver/usage.h"
#include "platform/cp437.h"
#include "present/box.h"
#include "present/colors.h"
#include "present/display.h"
#include "present/output_writer.h"
#include "present/title.h"
#include "source/cache.h"
#include "source/draw.h"
#include "source/tagline_file.h"

namespace quiplet {
namespace {

/// Console set-up and the settings' start values, before any word is read.
void start_up(RunSettings& settings, Console& console) {
  int video_mode = console.query_video_mode();
  console.set_cursor_shape(CursorShape::hidden);
  ColorSet colors = default_colors(video_mode);
  settings.bg_name = colors.bg_name;
  settings.fg_name = colors.fg_name;
  settings.bg_code = colors.bg_code;
  settings.fg_code = colors.fg_code;
}

/// A one-line message about a file, on standard error. Written at once so
/// that it shows before the usage text when both go to one terminal.
void report_file(Surroundings& s, std::string_view before, std::string_view name) {
  s.err.write(before);
  put_user_text(s.err, name);
  s.err.write("\n");
  s.err.flush();
}

/// The one way a failure ends the run: its message has been written; the
/// usage screen follows, and status 1. Files still open are closed as the
/// run's objects go.
int error_exit(Surroundings& s) {
  show_usage(s.out, s.console);
  return 1;
}

/// Opened before any output file, so that an output naming the same file
/// can be told by the open file itself; a failure is reported only in its
/// turn, after the option scan and the colours.
std::optional<TaglineFile> open_tagline(const TypedPath& tag_path, Surroundings& s) {
  if (tag_path.shown.size() > PATH_CAPACITY) {
    return std::nullopt;
  }
  return open_tagline_file(s.files, tag_path.as_typed);
}

std::optional<FileId> id_of(const std::optional<TaglineFile>& tagline_file) {
  if (!tagline_file) {
    return std::nullopt;
  }
  return tagline_file->stream->id();
}

/// The first pass's draw. A count from the record that offers nothing to
/// draw may be out of date (the file edited to the same size): the file is
/// counted once more and the record rewritten before the run gives up.
std::optional<DrawnTagline> draw_checking_count(TaglineFile& tagline_file, LineCount& count,
                                                Surroundings& s) {
  std::optional<DrawnTagline> drawn = draw_tagline(tagline_file, count.line_count, s.clock);
  if (!drawn && count.source == CountSource::record) {
    count = recount_line_count(tagline_file, s.files, s.environment);
    drawn = draw_tagline(tagline_file, count.line_count, s.clock);
  }
  return drawn;
}

/// The box as text for a Unix reader in a UTF-8 locale (a pipe, a mail
/// from cron): every byte as its glyph, line feeds kept, so no byte of a
/// tagline reaches the reader as a control.
void write_box_as_glyphs(const TaglineBox& box, StdStream& out) {
  class CollectedText : public TextSink {
   public:
    void write(std::string_view text) override { bytes.append(text); }
    std::string bytes;
  } collected;
  write_box(collected, false, "", "", box);
  std::string shown;
  for (char c : collected.bytes) {
    if (c == '\n') {
      shown += c;
    } else {
      shown += cp437_glyph(static_cast<uint8_t>(c));
    }
  }
  out.write_unix(shown);
}

/// Where the box goes when there is no terminal to show it on and no output
/// file: standard output, laid out as in a file; in a UTF-8 locale as UTF-8
/// text with Unix line ends. A terminal reading it gets glyphs, never raw
/// bytes of the tagline.
void write_box_to_standard_output(const RunSettings& settings, const TaglineBox& box,
                                  Surroundings& s) {
  if (!s.out.is_terminal() && s.out.locale_utf8()) {
    write_box_as_glyphs(box, s.out);
    return;
  }
  class OwnTextSink : public TextSink {
   public:
    explicit OwnTextSink(StdStream& out) : out_(out) {}
    void write(std::string_view text) override { put_own_text(out_, text); }

   private:
    StdStream& out_;
  } sink(s.out);
  write_box(sink, settings.ansi_mode, settings.bg_code, settings.fg_code, box);
}

/// The colour messages, which name what the user typed: on a terminal its
/// control bytes are shown, never obeyed.
class ColorMessageSink : public TextSink {
 public:
  explicit ColorMessageSink(StdStream& out) : out_(out) {}
  void write(std::string_view text) override { put_user_text(out_, text); }

 private:
  StdStream& out_;
};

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
    settings.bg_code = file_defaults.bg_code;
  }
  if (settings.fg_name == screen_defaults.fg_name) {
    settings.fg_name = file_defaults.fg_name;
    settings.fg_code = file_defaults.fg_code;
  }
}

/// The box for an output file that is a terminal (/O/dev/tty): written as
/// the screen would show it, every byte of the tagline as its glyph, so
/// that no byte of the tagline file can act as a terminal command. The
/// colour sequences of /A are the program's own and stay.
TaglineBox box_as_shown(const TaglineBox& box, bool glyphs) {
  TaglineBox shown = box;
  for (std::string& row : shown.rows) {
    std::string text;
    for (char c : row) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        text += c;
      } else if (glyphs) {
        text += cp437_glyph(byte);
      } else {
        text += cp437_stand_in(byte);
      }
    }
    row = text;
  }
  return shown;
}

enum class PassEnd { another, done, write_failed };

/// One pass of the draw loop after the draw: clear, colour, frame, and show
/// or write the box.
PassEnd present_tagline(RunSettings& settings, const DrawnTagline& drawn, uint16_t line_count,
                        Surroundings& s) {
  s.console.clear_screen();
  AnsiCodes codes = apply_colors(s.console, settings.bg_name, settings.fg_name);
  if (settings.ansi_mode) {
    settings.bg_code = codes.bg_code;
    settings.fg_code = codes.fg_code;
  }
  TaglineBox box = build_box(drawn.tagline, drawn.pick, line_count);
  if (settings.out_enabled) {
    // The cleared screen shows before the box: the output file may be the
    // terminal itself.
    s.console.flush();
    OutputFile& file = *settings.out_file;
    write_box(file, settings.ansi_mode, settings.bg_code, settings.fg_code,
              file.is_terminal() ? box_as_shown(box, file.shows_glyphs()) : box);
    return file.finish() ? PassEnd::done : PassEnd::write_failed;
  }
  if (!s.console.attached()) {
    write_box_to_standard_output(settings, box, s);
    return PassEnd::done;
  }
  return show_box(s.console, box) ? PassEnd::another : PassEnd::done;
}

}  // namespace

int run_quiplet(const std::vector<std::string>& words, Surroundings& s) {
  RunSettings settings;
  start_up(settings, s.console);
  const ColorSet screen_defaults{settings.bg_name, settings.fg_name, settings.bg_code,
                                 settings.fg_code};
  std::optional<TaglineFile> tagline_file = open_tagline(final_tag_path(words), s);

  switch (scan_options(words, settings, s.files, id_of(tagline_file))) {
    case ScanOutcome::go_on:
      break;
    case ScanOutcome::show_usage:
      return error_exit(s);
    case ScanOutcome::show_help:
      show_help(s.out, s.console);
      return 0;
    case ScanOutcome::show_version:
      // A Unix line, so that $(quiplet --version) holds no carriage return.
      s.out.write_unix(std::string(TITLE_LINE) + "\n");
      s.console.set_cursor_shape(CursorShape::normal);
      return 0;
    case ScanOutcome::output_failed:
      report_file(s, "Cannot find/open ", settings.out_path);
      return error_exit(s);
  }

  if (settings.ansi_mode) {
    use_file_defaults(settings, screen_defaults, s.environment);
  }
  ColorMessageSink color_messages(s.out);
  if (!validate_colors(settings.bg_name, settings.fg_name, color_messages)) {
    return error_exit(s);
  }
  if (!tagline_file) {
    report_file(s, "Cannot find/open ", settings.tag_path);
    return error_exit(s);
  }
  LineCount count = obtain_line_count(*tagline_file, s.files, s.environment);
  if (count.status == CacheStatus::open_failed) {
    report_file(s, "Error opening QUIPLET.CFG", "");
    return error_exit(s);
  }
  if (count.status == CacheStatus::create_failed) {
    report_file(s, "Error creating QUIPLET.CFG", "");
    return error_exit(s);
  }

  for (;;) {
    std::optional<DrawnTagline> drawn = draw_checking_count(*tagline_file, count, s);
    if (!drawn) {
      report_file(s, "No tagline can be drawn from ", settings.tag_path);
      return error_exit(s);
    }
    PassEnd end = present_tagline(settings, *drawn, count.line_count, s);
    if (end == PassEnd::write_failed) {
      // The command line was right, so no usage screen: only what failed.
      report_file(s, "Error writing ", settings.out_path);
      s.console.set_cursor_shape(CursorShape::normal);
      return 1;
    }
    if (end == PassEnd::done) {
      break;
    }
  }

  // The normal end: every file closed, the cursor back.
  tagline_file.reset();
  settings.out_file.reset();
  settings.earlier_out_files.clear();
  s.console.set_cursor_shape(CursorShape::normal);
  return 0;
}

}  // namespace quiplet
