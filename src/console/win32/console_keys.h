// Turning the Windows console's input events into keys.
#pragma once

#include <windows.h>

#include <vector>

#include "console/console.h"

namespace quiplet {

/// The keys of one input event: none for a key release or anything but a
/// key, as many as a held key repeats. The UTF-16 character decides when
/// there is one: CR is Enter and ESC is Esc (Ctrl+M and Ctrl+[ too), and
/// every other character, a typed glyph of those controls among them (the
/// PC's note for 13), is another key. Without a character the virtual key
/// decides, as some consoles (wine's) give Enter and Esc none; a key whose
/// scan code happens to be 13 or 27 is never taken for them.
std::vector<Key> keys_of(const INPUT_RECORD& event);

}  // namespace quiplet
