// One pass of the draw loop once its tagline is drawn: the screen cleared,
// the colours applied, the box built, then shown or written.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"
#include "present/box_text.h"
#include "present/colors.h"
#include "present/output_writer.h"
#include "source/draw.h"

namespace quiplet {

/// Where a pass puts its box.
struct PassTarget {
  Console& console;
  /// Standard output: the box goes here, laid out as in a file, when there
  /// is neither a terminal to show it on nor an output file.
  StdStream& out;
  /// The /O or /A file, or null; the box goes here instead of the screen.
  OutputFile* out_file = nullptr;
  /// How the box is written to the output file or standard output.
  BoxForm form = BoxForm::plain;
  /// How standard output takes the box.
  BoxText text = BoxText::run_without_terminal;
};

enum class PassEnd {
  another,       // Enter: draw again
  done,          // Esc, or the box is written
  write_failed,  // the output file does not hold the box
};

/// Clears the screen, applies `colors`, frames the tagline and shows the box
/// and waits for Enter or Esc, or writes it once to the output file or,
/// when the console is detached, to standard output.
PassEnd present_tagline(const PassTarget& target, const ColorChoice& colors,
                        const DrawnTagline& drawn, uint16_t line_count);

}  // namespace quiplet
