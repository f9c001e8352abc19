#include "present/box_text.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal_text.h"
#include "platform/cp437.h"

namespace quiplet {
namespace {

/// The box as the lines of an output file, "\n" for each line end.
std::string box_lines(const TaglineBox& box, BoxForm form, const ColorChoice& colors) {
  class CollectedText : public TextSink {
   public:
    void write(std::string_view text) override { bytes.append(text); }
    std::string bytes;
  } collected;
  write_box(collected, form, colors, box);
  return collected.bytes;
}

/// The box and block characters: the frame of every box is made of them,
/// and an ASCII stand-in keeps its shape where '?' would not.
bool draws_lines(uint8_t byte) {
  return byte >= 0xB0 && byte <= 0xDF;
}

/// A row in UTF-8 for the text of this system: each character the system's
/// text holds as its glyph, a line-drawing one it lacks as its stand-in;
/// any other glyph is left for the stream, which writes '?' for it.
std::string row_as_system_text(std::string_view row, const StdStream& out) {
  std::string text;
  for (char c : row) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      text += c;
      continue;
    }
    const std::string_view glyph = cp437_glyph(byte);
    if (draws_lines(byte) && !out.system_text_holds(glyph)) {
      text += cp437_stand_in(byte);
    } else {
      text += glyph;
    }
  }
  return text;
}

/// The box with each row's characters as `out` takes them. The colour
/// sequences are added after, so they are never taken for characters.
TaglineBox box_for_reader(const TaglineBox& box, BoxText text, const StdStream& out) {
  TaglineBox shown = box;
  for (std::string& row : shown.rows) {
    row = text == BoxText::system ? row_as_system_text(row, out)
                                  : cp437_in_form(row, unix_text_form(out));
  }
  return shown;
}

}  // namespace

void write_box_as_text(StdStream& out, BoxText text, BoxForm form, const ColorChoice& colors,
                       const TaglineBox& box) {
  const std::string lines = box_lines(box_for_reader(box, text, out), form, colors);
  if (text == BoxText::system) {
    out.write_system_text(lines);
  } else if (!out.is_terminal() && unix_text_form(out) == Cp437Form::glyphs) {
    // A Unix reader in a UTF-8 locale (a pipe, a mail from cron).
    out.write_unix(lines);
  } else {
    out.write(lines);
  }
}

}  // namespace quiplet
