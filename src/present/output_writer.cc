#include "present/output_writer.h"

#include <algorithm>
#include <string>

#include "platform/control_codes.h"
#include "platform/sgr.h"

namespace quiplet {
namespace {

/// One line of the file: margin, optional colour, the row, line end. The
/// margin stays outside the colour so that it carries none.
std::string format_row_line(std::string_view row, int margin, BoxForm form,
                            const ColorChoice& colors) {
  std::string line(static_cast<size_t>(std::max(margin, 0)), ' ');
  if (form == BoxForm::ansi) {
    line += sgr_for_attribute(colors.attribute(), SgrPalette::eight, SgrLayout::background_first);
  }
  // Copied byte for byte: a "%" or any other byte of the tagline is text
  // here, never a format.
  line += row;
  if (form == BoxForm::ansi) {
    line += ESC;
    line += "[0m";
  }
  line += '\n';
  return line;
}

}  // namespace

// The box is put together first and handed over in one write: when memory
// runs out on the way, nothing of it has reached the file, which is never
// left holding part of a box.
void write_box(TextSink& out, BoxForm form, const ColorChoice& colors, const TaglineBox& box) {
  std::string text = "\n\n";
  for (const std::string& row : box.rows) {
    text += format_row_line(row, box.box_left - 1, form, colors);
  }
  out.write(text);
}

}  // namespace quiplet
