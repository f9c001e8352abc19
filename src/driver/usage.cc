#include "driver/usage.h"

#include "platform/cp437.h"

#include <cstdint>
#include <string>

namespace quiplet {
namespace {

// Text 6 has no line end of its own: it runs on into text 7.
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

}  // namespace

std::string_view usage_text() {
  return USAGE_TEXT;
}

void put_own_text(StdStream& out, std::string_view text) {
  if (!out.is_terminal()) {
    out.write(text);
    return;
  }
  // Line ends stay line ends; every other byte that is not printable ASCII
  // is shown as its glyph (or a plain stand-in), so no byte can act as a
  // terminal command.
  std::string shown;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      shown += c;
    } else if (out.shows_glyphs()) {
      shown += cp437_glyph(byte);
    } else {
      shown += cp437_stand_in(byte);
    }
  }
  out.write(shown);
}

void put_user_text(TextSink& out, std::string_view text) {
  if (!out.is_terminal()) {
    out.write(text);
    return;
  }
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7F;
    // The C1 controls: a lone byte where the terminal takes 8-bit codes, the
    // two-byte form where it reads UTF-8.
    const bool c1_byte = !out.shows_glyphs() && byte >= 0x80 && byte < 0xA0;
    const bool c1_utf8 = out.shows_glyphs() && byte == 0xC2 && i + 1 < text.size() &&
                         static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                         static_cast<uint8_t>(text[i + 1]) < 0xA0;
    if (c1_utf8) {
      shown += '?';
      ++i;
    } else if (control || c1_byte) {
      shown += out.shows_glyphs() ? std::string(cp437_glyph(byte))
                                  : std::string(1, cp437_stand_in(byte));
    } else {
      shown += static_cast<char>(byte);
    }
  }
  out.write(shown);
}

void show_help(StdStream& out, Console& console) {
  std::string text;
  for (char c : USAGE_TEXT) {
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
  out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
}

void show_usage(StdStream& out, Console& console) {
  put_own_text(out, USAGE_TEXT);
  out.flush();
  console.restore_normal_attribute();
  console.set_cursor_shape(CursorShape::normal);
}

}  // namespace quiplet
