#include "platform/sgr.h"

#include <array>
#include <string_view>

#include "platform/control_codes.h"

namespace quiplet {
namespace {

/// The SGR colour (0-7) of a PC colour's dark half. PC colour numbers run
/// blue-green-red from bit 0, SGR colours red-green-blue: bits 0 and 2
/// trade places.
int sgr_color_index(int pc_color) {
  return (pc_color & 0x02) | ((pc_color & 0x01) << 2) | ((pc_color & 0x04) >> 2);
}

}  // namespace

std::string sgr_for_attribute(uint8_t attr, SgrPalette palette, SgrLayout layout) {
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  const bool bright = foreground >= 8;
  std::string foreground_color;
  // Without colours, a lit background shows as a monochrome adapter shows
  // it: in reverse video.
  std::string background_color = background != 0 ? "7" : "";
  if (palette != SgrPalette::monochrome) {
    const int base = bright && palette == SgrPalette::sixteen ? 90 : 30;
    foreground_color = std::to_string(base + sgr_color_index(foreground & 0x07));
    background_color = std::to_string(40 + sgr_color_index(background));
  }
  const std::string_view bold = bright && palette != SgrPalette::sixteen ? "1" : "";
  const std::string_view blink = (attr & 0x80) != 0 ? "5" : "";
  using Parameters = std::array<std::string_view, 5>;
  const Parameters parameters =
      layout == SgrLayout::reset_first
          ? Parameters{"0", bold, foreground_color, background_color, blink}
          : Parameters{background_color, foreground_color, bold, blink, ""};
  std::string sgr{ESC, '['};
  for (std::string_view parameter : parameters) {
    if (!parameter.empty()) {
      sgr.append(sgr.back() == '[' ? "" : ";").append(parameter);
    }
  }
  return sgr + 'm';
}

}  // namespace quiplet
