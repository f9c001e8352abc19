#include "console/win32/cp437_wide.h"

#include <windows.h>

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace quiplet {
namespace {

const std::array<wchar_t, 256>& wide_glyphs() {
  static const std::array<wchar_t, 256> glyphs = [] {
    std::array<wchar_t, 256> wide{};
    for (int byte = 0; byte < 256; ++byte) {
      const std::string_view glyph = cp437_glyph(static_cast<uint8_t>(byte));
      // Every glyph of the PC lies in the Basic Multilingual Plane: one
      // UTF-16 unit.
      if (MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &wide[byte],
                              1) != 1) {
        wide[byte] = L'?';
      }
    }
    return wide;
  }();
  return glyphs;
}

}  // namespace

wchar_t cp437_wide(uint8_t byte) {
  return wide_glyphs()[byte];
}

}  // namespace quiplet
