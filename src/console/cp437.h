// Code page 437: the glyphs of the PC screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quiplet {

/// The UTF-8 text of the glyph the PC screen shows for `byte` (☺ for 1,
/// ⌂ for 127, a space for 0 and 255).
std::string_view cp437_glyph(uint8_t byte);

/// Every byte of `text` as its glyph, in UTF-8.
std::string cp437_to_utf8(std::string_view text);

/// A printable ASCII character that stands in for the glyph of `byte` on a
/// terminal that cannot show UTF-8: printable ASCII as itself, line drawing
/// as '+', '-' or '|', letters with accents as the bare letter, anything
/// else as a look-alike or '?'. Never a control character.
char cp437_stand_in(uint8_t byte);

}  // namespace quiplet
