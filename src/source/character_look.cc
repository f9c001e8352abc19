#include "source/character_look.h"

#include <cstddef>

namespace quiplet {
namespace {

constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t CARRIAGE_RETURN_BYTE = 0x0D;
constexpr uint8_t CTRL_Z = 0x1A;
constexpr uint8_t PC_BLANK = 0xFF;  // the PC's non-breaking space

bool is_control(char32_t code) {
  // A NUL cuts the line, which is reported as such; a carriage return is
  // dropped and a Ctrl-Z ends the text, so neither stands in a line.
  return code > 0 && code < 0x20 && code != LINE_FEED && code != CARRIAGE_RETURN_BYTE &&
         code != CTRL_Z;
}

}  // namespace

void CharacterLooker::note(LookKind kind, char32_t code) {
  // A lower kind is more severe; the first of a kind is the one named.
  if (worst_.kind == LookKind::none || kind < worst_.kind) {
    worst_ = CharacterLook{kind, characters_, code};
  }
}

void CharacterLooker::character(char32_t code, uint8_t shown) {
  ++characters_;
  if (shown != ' ' && shown != PC_BLANK) {
    only_blanks_ = false;
  }
  if (is_control(code)) {
    note(LookKind::control, code);
  } else if (shown == '?' && code != '?') {
    note(LookKind::no_glyph, code);
  }
}

void CharacterLooker::ill_formed(char32_t first) {
  ++characters_;
  only_blanks_ = false;
  note(LookKind::not_utf8, first);
}

void CharacterLooker::look_at(const DecodedCharacter& decoded) {
  switch (decoded.kind) {
    case DecodedKind::character:
      character(decoded.code, decoded.shown);
      return;
    case DecodedKind::ill_formed:
      ill_formed(decoded.code);
      return;
    case DecodedKind::end_of_text:
      return;  // a line is given without its Ctrl-Z
  }
}

void CharacterLooker::take(std::string_view bytes) {
  size_t at = 0;
  DecodedCharacter decoded;
  while (at < bytes.size()) {
    if (decoder_.idle()) {
      // A run of printable ASCII, the bulk of most files: counted, and
      // nothing to say about it but whether it holds more than spaces.
      size_t end = at;
      bool shows_something = false;
      while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) >= ' ' &&
             static_cast<uint8_t>(bytes[end]) < 0x7F) {
        shows_something = shows_something || bytes[end] != ' ';
        ++end;
      }
      if (end > at) {
        characters_ += end - at;
        only_blanks_ = only_blanks_ && !shows_something;
        at = end;
        continue;
      }
    }
    const auto value = static_cast<uint8_t>(bytes[at++]);
    if (decoder_.encoding() == TextEncoding::cp437) {
      // Each byte is the character it shows: nothing to decode.
      if (value != static_cast<uint8_t>(CARRIAGE_RETURN)) {
        character(value, value);
      }
      continue;
    }
    decoder_.feed(value);
    while (decoder_.next(decoded)) {
      look_at(decoded);
    }
  }
}

CharacterLook CharacterLooker::finish() {
  decoder_.finish();
  DecodedCharacter decoded;
  while (decoder_.next(decoded)) {
    look_at(decoded);
  }
  if (worst_.kind == LookKind::none && only_blanks_) {
    worst_ = CharacterLook{LookKind::blank, 0, 0};
  }
  const CharacterLook look = worst_;
  *this = CharacterLooker(decoder_.encoding());
  return look;
}

}  // namespace quiplet
