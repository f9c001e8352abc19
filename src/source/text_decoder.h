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
