// The code-page-437 bytes the box is drawn with. They are single bytes on
// purpose: the screen shows them as line-drawing glyphs and the output file
// carries them unchanged.
#pragma once

namespace quiplet {

inline constexpr char BOX_TOP_LEFT = '\xDA';
inline constexpr char BOX_TOP_RIGHT = '\xBF';
inline constexpr char BOX_BOTTOM_LEFT = '\xC0';
inline constexpr char BOX_BOTTOM_RIGHT = '\xD9';
inline constexpr char BOX_HORIZONTAL = '\xC4';
inline constexpr char BOX_VERTICAL = '\xB3';
inline constexpr char BOX_TITLE_OPEN = '\xB4';
inline constexpr char BOX_TITLE_CLOSE = '\xC3';

}  // namespace quiplet
