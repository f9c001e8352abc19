#include "driver/usage.h"

#include "console/terminal_text.h"
#include "platform/cp437.h"

#include <cstdint>
#include <string>

namespace quiplet {
namespace {

// The line of the /O and /A forms has no line end of its own: the /F and
// /B line runs on after it, and the two show as one long line.
constexpr std::string_view USAGE_TEXT =
    "\nUsage is:\n"
    "QUIPLET [/Td:\\path\\tagfile] [/Fcolor] [/Bcolor] [[/O][/A]d:\\path\\outfile]\n"
    "Where: d:\\path\\tagfile is an ASCII text file of taglines\n"
    "       (default is TAGLINES.TXT in current directory)\n"
    "       d:\\path\\outfile routes tagline to output file\n"
    "       (/O: plain text    /A: w/ANSI color codes"
    "       [/F] [/B] sets the foreground and/or background colors\n"
    "\nAllowable color codes are:\n"
    "Color            FG/BG   Color            FG/BG\n"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "   "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n"
    "BLACK~            both   DARKGRAY       FG only\n"
    "BLUE              both   LIGHTBLUE      FG only\n"
    "GREEN             both   LIGHTGREEN     FG only\n"
    "CYAN*             both   LIGHTCYAN      FG only\n"
    "RED               both   LIGHTRED       FG only\n"
    "MAGENTA           both   LIGHTMAGENTA   FG only\n"
    "BROWN             both   YELLOW         FG only\n"
    "LIGHTGRAY         both   WHITE*~        FG only\n\n"
    "*Color system defaults   ~Monochrome defaults\n\n"
    "See QUIPLET.DOC for complete instructions!\n";

// --help adds the words of its own kind that the DOS usage screen predates.
constexpr std::string_view GNU_WORDS_TEXT =
    "\nquiplet [/Td:\\path\\tagfile] --check\n"
    "       lists each line of tagfile that cannot be shown whole\n";

}  // namespace

std::string_view usage_text() {
  return USAGE_TEXT;
}

bool show_help(StdStream& out, Console& console) {
  std::string text;
  for (char c : std::string(USAGE_TEXT) + std::string(GNU_WORDS_TEXT)) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else if (out.locale_utf8()) {
      text += cp437_glyph(byte);
    } else if (out.is_terminal()) {
      text += cp437_stand_in(byte);
    } else {
      text += c;
    }
  }
  out.write_unix(text);
  const bool written = out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
  return written;
}

void show_usage(StdStream& out, Console& console) {
  OwnTextSink(out).write(USAGE_TEXT);
  out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
}

}  // namespace quiplet
