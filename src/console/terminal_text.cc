/*
 * Turns code-page-437 text or user-given bytes into what a standard stream can show. terminal_form
 * and unix_text_form pick a Cp437Form from the stream's terminal, glyph and locale answers, and
 * cp437_in_form applies it byte by byte through append_cp437. Both sinks rewrite only on a
 * terminal: OwnTextSink converts every byte outside line feed and printable ASCII, UserTextSink
 * only control bytes.
 */
#include "console/terminal_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace quiplet {

Cp437Form terminal_form(const TextSink& terminal) {
  return terminal.shows_glyphs() ? Cp437Form::glyphs : Cp437Form::stand_ins;
}

Cp437Form unix_text_form(const StdStream& out) {
  if (out.is_terminal()) {
    return terminal_form(out);
  }
  return out.locale_utf8() ? Cp437Form::glyphs : Cp437Form::bytes;
}

void append_cp437(std::string& out, uint8_t byte, Cp437Form form) {
  switch (form) {
    case Cp437Form::bytes:
      out += static_cast<char>(byte);
      return;
    case Cp437Form::glyphs:
      out += cp437_glyph(byte);
      return;
    case Cp437Form::stand_ins:
      out += cp437_stand_in(byte);
      return;
  }
}

std::string cp437_in_form(std::string_view cp437, Cp437Form form) {
  std::string shown;
  shown.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    // Line feed and 0x20 to 0x7E stay, so in "A \x01" only 0x01 is converted; DEL (0x7F) and every
    // byte from 0x80 up go through the form.
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      shown += c;
    } else {
      append_cp437(shown, byte, form);
    }
  }
  return shown;
}

std::string terminal_text(std::string_view cp437, const TextSink& terminal) {
  return cp437_in_form(cp437, terminal_form(terminal));
}

void OwnTextSink::write(std::string_view text) {
  if (!out_.is_terminal()) {
    out_.write(text);
    return;
  }
  out_.write(terminal_text(text, out_));
}

void UserTextSink::write(std::string_view text) {
  if (!out_.is_terminal()) {
    out_.write(text);
    return;
  }
  std::string shown;
  // Bytes from 0x80 up that are not C1 controls pass untouched, so the user's own UTF-8 or 8-bit
  // text keeps its characters.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7F;
    // The C1 controls: a lone byte where the terminal takes 8-bit codes, the
    // two-byte form where it reads UTF-8.
    const bool c1_byte = !out_.shows_glyphs() && byte >= 0x80 && byte < 0xA0;
    // The follower is looked at only when there is one, so a 0xC2 at the very end passes as is.
    const bool c1_utf8 = out_.shows_glyphs() && byte == 0xC2 && i + 1 < text.size() &&
                         static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                         static_cast<uint8_t>(text[i + 1]) < 0xA0;
    // Both bytes of the pair become one '?'; the extra increment skips the second.
    if (c1_utf8) {
      shown += '?';
      ++i;
    } else if (control || c1_byte) {
      append_cp437(shown, byte, terminal_form(out_));
    } else {
      shown += static_cast<char>(byte);
    }
  }
  out_.write(shown);
}

}  // namespace quiplet
