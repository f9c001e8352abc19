#include "console/terminal_text.h"

#include <cstdint>

#include "platform/cp437.h"

namespace quiplet {

std::string terminal_text(std::string_view cp437, const TextSink& terminal) {
  std::string shown;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      shown += c;
    } else if (terminal.shows_glyphs()) {
      shown += cp437_glyph(byte);
    } else {
      shown += cp437_stand_in(byte);
    }
  }
  return shown;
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
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool control = (byte < 0x20 && byte != '\n') || byte == 0x7F;
    // The C1 controls: a lone byte where the terminal takes 8-bit codes, the
    // two-byte form where it reads UTF-8.
    const bool c1_byte = !out_.shows_glyphs() && byte >= 0x80 && byte < 0xA0;
    const bool c1_utf8 = out_.shows_glyphs() && byte == 0xC2 && i + 1 < text.size() &&
                         static_cast<uint8_t>(text[i + 1]) >= 0x80 &&
                         static_cast<uint8_t>(text[i + 1]) < 0xA0;
    if (c1_utf8) {
      shown += '?';
      ++i;
    } else if (control || c1_byte) {
      shown += out_.shows_glyphs() ? std::string(cp437_glyph(byte))
                                   : std::string(1, cp437_stand_in(byte));
    } else {
      shown += static_cast<char>(byte);
    }
  }
  out_.write(shown);
}

}  // namespace quiplet
