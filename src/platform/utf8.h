// UTF-8 as text files hold it: one character is a lead byte and the
// continuation bytes that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiplet {

/// The most bytes one well-formed UTF-8 character takes.
constexpr size_t UTF8_MAX_BYTES = 4;

/// Whether `byte` continues a character (10xxxxxx) rather than starting one.
constexpr bool is_utf8_continuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

/// What a lead byte promises: the length of the character it starts (0 for
/// a byte that starts none: a continuation byte, C0, C1, F5 to FF) and the
/// range its second byte must lie in, which rules out overlong forms,
/// surrogates and code points past U+10FFFF.
struct Utf8Lead {
  uint8_t length = 0;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
};

constexpr Utf8Lead utf8_lead(uint8_t byte) {
  if (byte < 0x80) {
    return {1, 0x80, 0xBF};
  }
  if (byte < 0xC2) {
    return {0, 0x80, 0xBF};
  }
  if (byte < 0xE0) {
    return {2, 0x80, 0xBF};
  }
  if (byte < 0xF0) {
    return {3, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(byte == 0xED ? 0x9F : 0xBF)};
  }
  if (byte < 0xF5) {
    return {4, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0x80, 0xBF};
}

/// The code point of `sequence` when it is exactly one well-formed UTF-8
/// character: the shortest form, no surrogate, at most U+10FFFF. Nothing
/// for anything else, a lone continuation byte or a cut sequence included.
constexpr std::optional<char32_t> decode_utf8(std::string_view sequence) {
  if (sequence.empty()) {
    return std::nullopt;
  }
  const auto lead = static_cast<uint8_t>(sequence[0]);
  size_t length = lead < 0x80   ? 1
                  : lead < 0xC2 ? 0
                  : lead < 0xE0 ? 2
                  : lead < 0xF0 ? 3
                  : lead < 0xF5 ? 4
                                : 0;
  if (length == 0 || sequence.size() != length) {
    return std::nullopt;
  }
  char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(sequence[i]);
    if (!is_utf8_continuation(next)) {
      return std::nullopt;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  const char32_t shortest_from[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest_from[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return code;
}

/// How a piece of text reads as UTF-8.
enum class Utf8Reading {
  ascii,      // no byte above 0x7F
  multibyte,  // well formed, with at least one character of two or more bytes
  malformed,  // some byte cannot be read as UTF-8
};

/// Whether the piece ends where its text ends, or was cut from a longer text
/// (so that a character may run on past it).
enum class PieceEnd { text_end, cut };

/// Reads `piece` as UTF-8 as if every `dropped` byte (an ASCII byte) were
/// not there, even one inside a character, with no copy made without them.
/// A character that the end of a cut piece splits is passed over when its
/// bytes so far could begin a well-formed one; it is no evidence of UTF-8
/// either way. Only the bytes around those above 0x7F are decoded.
Utf8Reading read_as_utf8_passing_over(std::string_view piece, char dropped, PieceEnd end);

/// Where the first byte above 0x7F stands in `piece`, or its size when there
/// is none.
size_t first_non_ascii(std::string_view piece);

/// Appends the well-formed UTF-8 bytes of `code`, a Unicode scalar value.
void append_utf8(std::string& out, char32_t code);

}  // namespace quiplet
