#include "source/character_look.h"

#include "platform/cp437.h"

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

void CharacterLooker::ill_formed(uint8_t first) {
  ++characters_;
  only_blanks_ = false;
  note(LookKind::not_utf8, first);
}

void CharacterLooker::byte(uint8_t value) {
  if (encoding_ != TextEncoding::utf8) {
    character(value, value);
    return;
  }
  if (needed_ > 0) {
    if (value >= lower_ && value <= upper_) {
      code_ = (code_ << 6) | (value & 0x3Fu);
      lower_ = 0x80;
      upper_ = 0xBF;
      if (--needed_ == 0) {
        character(code_, cp437_from_code_point(code_));
      }
      return;
    }
    // The sequence is cut off: it is one character, and this byte starts
    // afresh.
    needed_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
    ill_formed(first_);
  }
  first_ = value;
  if (value < 0x80) {
    character(value, value);
  } else if (value >= 0xC2 && value <= 0xDF) {
    needed_ = 1;
    code_ = value & 0x1Fu;
  } else if (value >= 0xE0 && value <= 0xEF) {
    // No overlong forms and no surrogates.
    lower_ = value == 0xE0 ? 0xA0 : 0x80;
    upper_ = value == 0xED ? 0x9F : 0xBF;
    needed_ = 2;
    code_ = value & 0x0Fu;
  } else if (value >= 0xF0 && value <= 0xF4) {
    lower_ = value == 0xF0 ? 0x90 : 0x80;
    upper_ = value == 0xF4 ? 0x8F : 0xBF;
    needed_ = 3;
    code_ = value & 0x07u;
  } else {
    ill_formed(value);
  }
}

void CharacterLooker::take(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (needed_ == 0) {
      // A run of printable ASCII, the bulk of most files: counted, and
      // nothing to say about it.
      size_t end = at;
      while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) > ' ' &&
             static_cast<uint8_t>(bytes[end]) < 0x7F) {
        ++end;
      }
      if (end > at) {
        characters_ += end - at;
        only_blanks_ = false;
        at = end;
        continue;
      }
    }
    const auto value = static_cast<uint8_t>(bytes[at++]);
    if (value != CARRIAGE_RETURN_BYTE) {
      byte(value);
    }
  }
}

CharacterLook CharacterLooker::finish() {
  if (needed_ > 0) {
    ill_formed(first_);
  }
  if (worst_.kind == LookKind::none && only_blanks_) {
    worst_ = CharacterLook{LookKind::blank, 0, 0};
  }
  const CharacterLook look = worst_;
  *this = CharacterLooker(encoding_);
  return look;
}

}  // namespace quiplet
