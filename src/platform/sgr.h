// The PC's colours as the SGR sequences ("ESC [ ... m") that terminals and
// ANSI text files take: the one place a PC attribute becomes one.
#pragma once

#include <cstdint>
#include <string>

namespace quiplet {

/// How a reader shows the PC's sixteen colours.
enum class SgrPalette {
  sixteen,     // the bright foregrounds as colours of their own (SGR 90-97)
  eight,       // the bright foregrounds as their dark colour in bold
  monochrome,  // no colours: bright as bold, a lit background as reverse
};

/// The order of a sequence's parameters.
enum class SgrLayout {
  /// Reset, bold, foreground, background, blink: the screen's, so that
  /// nothing of the attribute before lingers.
  reset_first,
  /// Background, foreground, bold: an /A file's, as readers of those files
  /// have always had it.
  background_first,
};

/// The SGR sequence that selects the PC attribute `attr` (foreground in the
/// low four bits, background in the next three, blink in the top one).
std::string sgr_for_attribute(uint8_t attr, SgrPalette palette, SgrLayout layout);

}  // namespace quiplet
