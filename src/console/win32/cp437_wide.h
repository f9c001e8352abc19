// Code page 437 glyphs as the UTF-16 characters the console's wide calls
// take, whatever code page the console is set to.
#pragma once

#include <cstdint>

namespace quiplet {

/// The UTF-16 character of the glyph the PC shows for `byte`.
wchar_t cp437_wide(uint8_t byte);

}  // namespace quiplet
