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

void TextDecoder::put(DecodedKind kind, char32_t code) {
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

bool TextDecoder::next(DecodedCharacter& decoded) {
  if (waiting_ == 0) {
    return false;
  }
  decoded = queue_[0];
  queue_[0] = queue_[1];
  --waiting_;
  return true;
}

void TextDecoder::feed(uint8_t byte) {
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
      if (!has_byte_) {
        has_byte_ = true;
        byte_ = byte;
        return;
      }
      has_byte_ = false;
      feed_unit(encoding_ == TextEncoding::utf16_le ? static_cast<uint16_t>(byte_ | byte << 8)
                                                    : static_cast<uint16_t>(byte_ << 8 | byte));
      return;
  }
}

void TextDecoder::start_utf8(uint8_t byte) {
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

void TextDecoder::feed_utf8(uint8_t byte) {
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

void TextDecoder::feed_unit(uint16_t unit) {
  if (unit == UTF16_CARRIAGE_RETURN) {
    return;
  }
  if (open_ != 0) {
    open_ = 0;
    if (is_low_surrogate(unit)) {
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
