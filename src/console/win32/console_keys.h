// Turning the Windows console's key events into the codes a PC keyboard
// gives: a character code, or 0 and a scan code for a key without one.
#pragma once

#include <windows.h>

#include <vector>

namespace quiplet {

/// The codes read_key hands out for one input event: nothing for a key
/// release, a lone modifier or anything but a key. The character is taken
/// when there is one (Ctrl+C is 3 once processed input is off), but a
/// typed glyph of a PC control byte (U+266A for 13) gives nothing;
/// otherwise the virtual key decides, so Esc and Enter are known even when
/// the console gives no character for them, the cursor and function keys
/// give 0 and their PC scan code, and every other key gives nothing. A
/// held key's repeats come as many times.
std::vector<int> key_codes(const INPUT_RECORD& event);

}  // namespace quiplet
