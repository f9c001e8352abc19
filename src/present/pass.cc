#include "present/pass.h"

#include <string>
#include <string_view>

#include "console/terminal_text.h"
#include "present/box.h"
#include "present/display.h"

namespace quiplet {
namespace {

/// The box as text for a Unix reader in a UTF-8 locale (a pipe, a mail
/// from cron): every byte but the line feeds as its glyph, so no byte of a
/// tagline reaches the reader as a control.
void write_box_as_glyphs(const TaglineBox& box, StdStream& out) {
  class CollectedText : public TextSink {
   public:
    void write(std::string_view text) override { bytes.append(text); }
    std::string bytes;
  } collected;
  write_box(collected, BoxForm::plain, ColorChoice{}, box);
  out.write_unix(cp437_in_form(collected.bytes, Cp437Form::glyphs));
}

/// Where the box goes when there is no terminal to show it on and no output
/// file: standard output, laid out as in a file; in a UTF-8 locale as UTF-8
/// text with Unix line ends. A terminal reading it gets glyphs, never raw
/// bytes of the tagline.
void write_box_to_standard_output(const TaglineBox& box, StdStream& out) {
  if (!out.is_terminal() && unix_text_form(out) == Cp437Form::glyphs) {
    write_box_as_glyphs(box, out);
    return;
  }
  OwnTextSink own_text(out);
  write_box(own_text, BoxForm::plain, ColorChoice{}, box);
}

/// The box for an output file that is a terminal (/O/dev/tty): written as
/// the screen would show it, every byte of the tagline as its glyph, so
/// that no byte of the tagline file can act as a terminal command. The
/// colour sequences of /A are the program's own and stay.
TaglineBox box_as_shown(const TaglineBox& box, const OutputFile& terminal) {
  TaglineBox shown = box;
  for (std::string& row : shown.rows) {
    row = terminal_text(row, terminal);
  }
  return shown;
}

}  // namespace

PassEnd present_tagline(const PassTarget& target, const ColorChoice& colors,
                        const DrawnTagline& drawn, uint16_t line_count) {
  Console& console = target.console;
  console.clear_screen();
  apply_colors(console, colors);
  TaglineBox box = build_box(drawn.tagline, drawn.pick, line_count);
  if (target.out_file != nullptr) {
    // The cleared screen shows before the box: the output file may be the
    // terminal itself.
    console.flush();
    OutputFile& file = *target.out_file;
    write_box(file, target.form, colors, file.is_terminal() ? box_as_shown(box, file) : box);
    return file.finish() ? PassEnd::done : PassEnd::write_failed;
  }
  if (!console.attached()) {
    write_box_to_standard_output(box, target.out);
    return target.out.flush() ? PassEnd::done : PassEnd::write_failed;
  }
  return show_box(console, box) ? PassEnd::another : PassEnd::done;
}

}  // namespace quiplet
