#include "present/pass.h"

#include <string>
#include <string_view>

#include "console/terminal_text.h"
#include "present/box.h"
#include "present/box_text.h"
#include "present/display.h"

namespace quiplet {
namespace {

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
    write_box_as_text(target.out, target.text, target.form, colors, box);
    return target.out.flush() ? PassEnd::done : PassEnd::write_failed;
  }
  return show_box(console, box) ? PassEnd::another : PassEnd::done;
}

}  // namespace quiplet
