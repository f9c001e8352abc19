/*
 * Holds TextDecoder's UTF-16 path and its end-of-text flushing, plus decode_character. feed_wide
 * pairs bytes into code units, and feed_unit drops U+000D, joins surrogate pairs and queues the
 * results through put. decode_character runs a fresh decoder over a piece held whole.
 */
#include "source/text_decoder.h"

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/text_scanner.h"

namespace quiplet {
namespace {

constexpr uint16_t UTF16_CARRIAGE_RETURN = 0x000D;
constexpr uint16_t UTF16_END_OF_TEXT = 0x001A;

bool is_high_surrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void TextDecoder::feed_wide(uint8_t byte) {
  if (!has_byte_) {
    has_byte_ = true;
    byte_ = byte;
    return;
  }
  has_byte_ = false;
  // In little-endian order the first byte is the low one: 0D 01 becomes U+010D, not a carriage
  // return.
  feed_unit(encoding_ == TextEncoding::utf16_le ? static_cast<uint16_t>(byte_ | byte << 8)
                                                : static_cast<uint16_t>(byte_ << 8 | byte));
}

void TextDecoder::feed_unit(uint16_t unit) {
  if (unit == UTF16_CARRIAGE_RETURN) {
    return;
  }
  // A high surrogate is waiting. A low one completes it; any other unit makes the high surrogate
  // ill-formed and is then handled afresh.
  if (open_ != 0) {
    open_ = 0;
    if (is_low_surrogate(unit)) {
      // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600.
      put(DecodedKind::character, 0x10000 + ((code_ - 0xD800) << 10) + (unit - 0xDC00u));
      return;
    }
    put(DecodedKind::ill_formed, code_);
  }
  if (unit == UTF16_END_OF_TEXT) {
    put(DecodedKind::end_of_text, 0);
  } else if (is_high_surrogate(unit)) {
    code_ = unit;
    open_ = 1;
  } else if (is_low_surrogate(unit)) {
    put(DecodedKind::ill_formed, unit);
  } else {
    put(DecodedKind::character, unit);
  }
}

void TextDecoder::finish() {
  if (open_ != 0) {
    open_ = 0;
    // Restores the UTF-8 continuation range so that a later feed starts clean.
    low_ = 0x80;
    high_ = 0xBF;
    put(DecodedKind::ill_formed, encoding_ == TextEncoding::utf8 ? lead_ : code_);
  }
  if (has_byte_) {
    has_byte_ = false;
    put(DecodedKind::ill_formed, byte_);
  }
}

DecodeStep decode_character(std::string_view bytes, TextEncoding encoding) {
  // A character is known to be cut by the code unit after it, which then
  // belongs to the next one.
  const bool wide = encoding == TextEncoding::utf16_le || encoding == TextEncoding::utf16_be;
  const size_t look_ahead = wide ? 2 : 1;
  TextDecoder decoder(encoding);
  DecodeStep step;
  for (size_t i = 0; i < bytes.size(); ++i) {
    decoder.feed(static_cast<uint8_t>(bytes[i]));
    if (decoder.next(step.decoded)) {
      step.found = true;
      // When the decoder is not idle, the unit that cut the character was already fed. For
      // example, in UTF-8 "\xE2\x82a" the 'a' at index 2 gives taken 2.
      step.taken = decoder.idle() ? i + 1 : i + 1 - look_ahead;
      return step;
    }
  }
  decoder.finish();
  step.found = decoder.next(step.decoded);
  step.taken = bytes.size();
  return step;
}

}  // namespace quiplet
