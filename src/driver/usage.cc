#include "driver/usage.h"

#include "console/terminal_text.h"
#include "platform/file_names.h"
#include "present/colors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace quiplet {
namespace {

// The usage screen's head, up to the default tagline file's name.
constexpr std::string_view USAGE_HEAD =
    "\nUsage is:\n"
    "QUIPLET [/Td:\\path\\tagfile] [/Fcolor] [/Bcolor] [[/O][/A]d:\\path\\outfile]\n"
    "Where: d:\\path\\tagfile is an ASCII text file of taglines\n"
    "       (default is ";

// The rest of the head. The line of the /O and /A forms has no line end of
// its own: the /F and /B line runs on after it, and the two show as one
// long line.
constexpr std::string_view USAGE_HEAD_REST =
    " in current directory)\n"
    "       d:\\path\\outfile routes tagline to output file\n"
    "       (/O: plain text    /A: w/ANSI color codes"
    "       [/F] [/B] sets the foreground and/or background colors\n"
    "\nAllowable color codes are:\n"
    "Color            FG/BG   Color            FG/BG\n"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "   "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n";

// The colour rows come between the head and the foot.
constexpr std::string_view USAGE_FOOT =
    "\n"
    "*Color system defaults   ~Monochrome defaults\n\n"
    "See QUIPLET.DOC for complete instructions!\n";

// --help adds the words of its own kind that the DOS usage screen predates.
constexpr std::string_view GNU_WORDS_TEXT =
    "\nquiplet [/Td:\\path\\tagfile] --check\n"
    "       lists each line of tagfile that cannot be shown whole or not as\n"
    "       written (no PC glyph, bytes not UTF-8, control characters, empty),\n"
    "       then counts and the encoding read; status 0 when all is well,\n"
    "       1 when something is listed, 2 when the file or report fails\n"
    "quiplet [/Td:\\path\\tagfile] [/Fcolor] [/Bcolor] --print [--color[=WHEN]]\n"
    "       writes the box once to standard output as text, for a mail\n"
    "       signature or a greeting; /O and /A are passed over; colour codes\n"
    "       when WHEN is always, none when never, and by default (auto) when\n"
    "       standard output is a terminal with colours and NO_COLOR is unset\n";

constexpr size_t BOTH_COLUMN = 18;
constexpr size_t FG_ONLY_COLUMN = 15;

/// A colour's name with the marks of the default sets it belongs to.
std::string marked_name(const ColorEntry& entry) {
  std::string text = entry.name;
  for (const auto& [set, mark] :
       {std::pair{default_colors(MODE_COLOR80), '*'}, std::pair{default_colors(MODE_BW80), '~'}}) {
    if (set.bg_name == entry.name || set.fg_name == entry.name) {
      text += mark;
    }
  }
  return text;
}

std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

/// Each line pairs a colour that serves both ways with one that is
/// foreground only, in the order of the colour table.
std::string color_rows() {
  std::string rows;
  for (size_t i = 0; i < BACKGROUND_COLORS; ++i) {
    rows += padded(marked_name(color_table[i]), BOTH_COLUMN) + "both   ";
    rows += padded(marked_name(color_table[BACKGROUND_COLORS + i]), FG_ONLY_COLUMN) + "FG only\n";
  }
  return rows;
}

std::string build_usage_text() {
  return std::string(USAGE_HEAD) + std::string(TAGLINE_FILE_NAME) + std::string(USAGE_HEAD_REST) +
         color_rows() + std::string(USAGE_FOOT);
}

}  // namespace

std::string_view usage_text() {
  static const std::string text = build_usage_text();
  return text;
}

bool show_help(StdStream& out, Console& console) {
  out.write_unix(
      cp437_in_form(std::string(usage_text()) + std::string(GNU_WORDS_TEXT), unix_text_form(out)));
  const bool written = out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
  return written;
}

void show_usage(StdStream& out, Console& console) {
  OwnTextSink(out).write(usage_text());
  out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
}

}  // namespace quiplet
