#pragma once

// A plain reading of a piece of text as UTF-8, a character at a time
// through decode_utf8: the model the encoding decision and its reading past
// carriage returns are held to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace quiplet {

/// Whether the bytes of a character cut short could still begin a
/// well-formed one, tried by completing it with the smallest continuation
/// bytes its lead allows.
inline bool model_could_begin_character(std::string_view start, size_t length) {
  std::string whole(start);
  while (whole.size() < length) {
    const auto lead = static_cast<uint8_t>(whole[0]);
    whole += static_cast<char>(whole.size() == 1 && lead == 0xE0   ? 0xA0
                               : whole.size() == 1 && lead == 0xF0 ? 0x90
                                                                   : 0x80);
  }
  return decode_utf8(whole).has_value();
}

/// Reads `piece` as UTF-8; a character the end of a cut piece splits is no
/// evidence either way when its bytes so far could begin a well-formed one.
inline Utf8Reading model_read_as_utf8(std::string_view piece, PieceEnd end) {
  bool multibyte = false;
  for (size_t at = 0; at < piece.size();) {
    const auto lead = static_cast<uint8_t>(piece[at]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xC2 ? 0
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                          : lead < 0xF5 ? 4
                                        : 0;
    if (length == 0) {
      return Utf8Reading::malformed;
    }
    if (length > piece.size() - at) {
      if (end == PieceEnd::text_end || !model_could_begin_character(piece.substr(at), length)) {
        return Utf8Reading::malformed;
      }
      break;
    }
    if (!decode_utf8(piece.substr(at, length))) {
      return Utf8Reading::malformed;
    }
    multibyte = multibyte || length > 1;
    at += length;
  }
  return multibyte ? Utf8Reading::multibyte : Utf8Reading::ascii;
}

}  // namespace quiplet
