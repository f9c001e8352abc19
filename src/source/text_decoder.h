// The characters of a tagline file's text, one at a time, in the encoding
// the file was judged to have. The carriage-return and Ctrl-Z rules apply
// to characters here: in UTF-16 they are code units, so the byte 0x0D
// inside U+010D (č, 0D 01 in UTF-16 LE) is part of a character.
//
// Bytes that do not belong to a well-formed character become characters of
// their own, shown as '?': each stray byte one, and a cut sequence (the
// longest start of a character that could still have been completed) one
// for the whole cut. Every well-formed character around them is kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/text_encoding.h"

namespace quiplet {

enum class DecodedKind {
  character,    // a well-formed character
  ill_formed,   // bytes that are not one: a stray byte, a cut sequence, a lone surrogate
  end_of_text,  // the Ctrl-Z that ends the text
};

struct DecodedCharacter {
  DecodedKind kind = DecodedKind::character;
  /// The Unicode character; in code page 437 the byte itself. For bytes
  /// that are not one, the first of them (in UTF-16 the lone unit, or the
  /// lone byte at the end), as the check names them; unused at the end of
  /// the text.
  char32_t code = 0;
  /// The code-page-437 byte the screen shows: the byte itself in code page
  /// 437, '?' for ill-formed bytes and for a character the PC has no glyph
  /// or look-alike for.
  uint8_t shown = 0;
};

/// Whether a well-formed character has nothing on the PC screen but '?'.
inline bool without_glyph(const DecodedCharacter& decoded, TextEncoding encoding) {
  return decoded.kind == DecodedKind::character && encoding != TextEncoding::cp437 &&
         decoded.shown == '?' && decoded.code != U'?';
}

/// Turns the raw bytes of a text into characters as they come, block by
/// block: feed() takes one byte, and the characters it completes are then
/// taken with next(). Carriage returns are dropped wherever they stand, even
/// inside a character. A character is known to be cut only when the byte
/// after it arrives, so one byte can complete two characters; the second
/// waits in the decoder for the next call of next().
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding = TextEncoding::cp437) : encoding_(encoding) {}

  TextEncoding encoding() const { return encoding_; }

  void feed(uint8_t byte);
  /// The text has ended (no Ctrl-Z): a character left open is cut.
  void finish();
  /// The next completed character; false when none waits.
  bool next(DecodedCharacter& decoded);
  /// Nothing open and nothing waiting: the next byte starts a character.
  bool idle() const { return waiting_ == 0 && open_ == 0 && !has_byte_; }

 private:
  void feed_utf8(uint8_t byte);
  void start_utf8(uint8_t byte);
  void feed_wide(uint8_t byte);
  void feed_unit(uint16_t unit);
  void put(DecodedKind kind, char32_t code);

  TextEncoding encoding_;
  std::array<DecodedCharacter, 2> queue_{};
  uint8_t waiting_ = 0;
  // The character being put together: in UTF-8 the continuation bytes it
  // still needs (`open_`) and the range the next must lie in; in UTF-16 a
  // high surrogate waiting for its low one (`open_` 1).
  char32_t code_ = 0;
  uint8_t lead_ = 0;  // UTF-8: the lead byte of the character being put together
  uint8_t open_ = 0;
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;
  // UTF-16: the first byte of a code unit.
  bool has_byte_ = false;
  uint8_t byte_ = 0;
};

// The steps a byte of UTF-8 or code page 437 takes are defined here, so that
// the loops that feed the decoder byte by byte have them inline.

inline void TextDecoder::put(DecodedKind kind, char32_t code) {
  DecodedCharacter& decoded = queue_[waiting_++];
  decoded.kind = kind;
  decoded.code = code;
  if (kind != DecodedKind::character) {
    decoded.shown = '?';
  } else if (encoding_ == TextEncoding::cp437) {
    decoded.shown = static_cast<uint8_t>(code);
  } else {
    decoded.shown = cp437_from_code_point(code);
  }
}

inline bool TextDecoder::next(DecodedCharacter& decoded) {
  if (waiting_ == 0) {
    return false;
  }
  decoded = queue_[0];
  queue_[0] = queue_[1];
  --waiting_;
  return true;
}

inline void TextDecoder::feed(uint8_t byte) {
  switch (encoding_) {
    case TextEncoding::cp437:
      if (byte == static_cast<uint8_t>(END_OF_TEXT)) {
        put(DecodedKind::end_of_text, 0);
      } else if (byte != static_cast<uint8_t>(CARRIAGE_RETURN)) {
        put(DecodedKind::character, byte);
      }
      return;
    case TextEncoding::utf8:
      feed_utf8(byte);
      return;
    case TextEncoding::utf16_le:
    case TextEncoding::utf16_be:
      feed_wide(byte);
      return;
  }
}

inline void TextDecoder::start_utf8(uint8_t byte) {
  if (byte == static_cast<uint8_t>(END_OF_TEXT)) {
    put(DecodedKind::end_of_text, 0);
    return;
  }
  const Utf8Lead lead = utf8_lead(byte);
  if (lead.length == 1) {
    put(DecodedKind::character, byte);
  } else if (lead.length == 0) {
    put(DecodedKind::ill_formed, byte);
  } else {
    lead_ = byte;
    code_ = byte & (0x7Fu >> lead.length);
    open_ = static_cast<uint8_t>(lead.length - 1);
    low_ = lead.second_low;
    high_ = lead.second_high;
  }
}

inline void TextDecoder::feed_utf8(uint8_t byte) {
  if (byte == static_cast<uint8_t>(CARRIAGE_RETURN)) {
    return;
  }
  if (open_ == 0) {
    start_utf8(byte);
    return;
  }
  if (byte >= low_ && byte <= high_) {
    code_ = code_ << 6 | (byte & 0x3Fu);
    low_ = 0x80;
    high_ = 0xBF;
    if (--open_ == 0) {
      put(DecodedKind::character, code_);
    }
    return;
  }
  // The character was cut: its bytes so far are one '?', and this byte
  // starts afresh.
  open_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
  put(DecodedKind::ill_formed, lead_);
  start_utf8(byte);
}

/// One step of decoding a piece of raw text held whole (a line, say), as the
/// scanner decodes it: the first character of `bytes`, carriage returns
/// inside it passed over, and how many bytes it took. A piece that ends
/// inside a character gives it as cut (ill-formed); carriage returns alone
/// give nothing (`taken` counts them, `found` is false).
struct DecodeStep {
  bool found = false;
  DecodedCharacter decoded{};
  size_t taken = 0;
};
DecodeStep decode_character(std::string_view bytes, TextEncoding encoding);

}  // namespace quiplet
