// Code page 437: the glyphs of the PC screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quiplet {

/// The UTF-8 text of the glyph the PC screen shows for `byte` (☺ for 1,
/// ⌂ for 127, a space for 0 and 255).
std::string_view cp437_glyph(uint8_t byte);

/// The code-page-437 byte for a Unicode character: ASCII as itself; a
/// character with a glyph on the PC screen as that glyph's byte, except
/// that the glyphs of control codes (1 to 31, 127) give their printable
/// stand-in, so that text read from a file never gains a control byte;
/// typographic quotes, dashes, spaces and the ellipsis an ASCII look-alike;
/// anything else '?'.
uint8_t cp437_from_code_point(char32_t code);

/// cp437_from_code_point for one UTF-8 character, given as its bytes; '?'
/// when they are not one well-formed character.
uint8_t cp437_from_utf8(std::string_view sequence);

/// A printable ASCII character that stands in for the glyph of `byte` on a
/// terminal that cannot show UTF-8: printable ASCII as itself, line drawing
/// as '+', '-' or '|', letters with accents as the bare letter, anything
/// else as a look-alike or '?'. Never a control character.
char cp437_stand_in(uint8_t byte);

}  // namespace quiplet
