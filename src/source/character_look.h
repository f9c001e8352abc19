// What in a line's characters will not show as written: bytes that are not
// UTF-8, characters the PC has no glyph for, control characters, and a line
// with nothing to see. The screen shows every one of them, but not as the
// author wrote it.
#pragma once

#include <cstdint>
#include <string_view>

#include "source/text_decoder.h"
#include "source/text_encoding.h"

namespace quiplet {

/// From the most severe down: a line is reported for the most severe one,
/// at its first character of that kind.
enum class LookKind {
  none,
  /// A byte that is not part of a well-formed UTF-8 character (or a cut-off
  /// sequence): shows as '?'.
  not_utf8,
  /// A well-formed character the PC has no glyph or look-alike for: shows
  /// as '?'.
  no_glyph,
  /// A control character: a tab or an escape shows as a PC symbol; a
  /// backspace or a bell acts on the screen and shows nothing.
  control,
  /// No character, or only blanks: the box shows empty.
  blank,
};

struct CharacterLook {
  LookKind kind = LookKind::none;
  uint64_t column = 0;  // the character, from 1; 0 for a blank line
  /// The byte (not_utf8, control) or the code point (no_glyph).
  char32_t code = 0;
};

/// Decodes one line's bytes as the program reads them (carriage returns
/// are passed over; the line feed is not given) and keeps the most severe
/// look. In UTF-8 each byte that belongs to no well-formed character, or
/// each cut-off sequence, is one character, as the line reads count it: the
/// decoder is the one the reads use.
class CharacterLooker {
 public:
  explicit CharacterLooker(TextEncoding encoding) : decoder_(encoding) {}
  /// More bytes of the line.
  void take(std::string_view bytes);
  /// Ends the line: its look, and a fresh start for the next.
  CharacterLook finish();

 private:
  void look_at(const DecodedCharacter& decoded);
  void character(char32_t code, uint8_t shown);
  void ill_formed(char32_t first);
  void note(LookKind kind, char32_t code);

  TextDecoder decoder_;
  uint64_t characters_ = 0;
  bool only_blanks_ = true;
  CharacterLook worst_{};
};

}  // namespace quiplet
