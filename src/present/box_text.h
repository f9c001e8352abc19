// The box as text on standard output: the one way a box reaches it.
#pragma once

#include "platform/text_sink.h"
#include "present/box.h"
#include "present/colors.h"
#include "present/output_writer.h"

namespace quiplet {

/// How a box written to standard output shows its characters.
enum class BoxText {
  /// As a run without a terminal writes it: into a pipe or file in a UTF-8
  /// locale the glyphs with line feeds alone, on a terminal as the terminal
  /// shows them, anywhere else the code page's bytes with CR LF.
  run_without_terminal,
  /// As text of this system, for --print: each character in the system's
  /// text (POSIX: the locale's encoding, line feeds alone; Windows: UTF-8
  /// with CR LF, characters on the console); a line-drawing character the
  /// text lacks as its ASCII stand-in, any other as '?'.
  system,
};

/// Writes the box once to `out`: two empty lines, then the five rows, each
/// indented to where an 80-column screen shows it and, in the ANSI form,
/// wrapped in the colour sequences of `colors`. No byte of the tagline
/// reaches `out` as a control: each shows as its glyph or a stand-in.
void write_box_as_text(StdStream& out, BoxText text, BoxForm form, const ColorChoice& colors,
                       const TaglineBox& box);

}  // namespace quiplet
