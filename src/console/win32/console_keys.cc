/*
 * Maps one console input record to Enter, Esc or another key, repeated as many times as the
 * event's repeat count says.
 */
#include "console/win32/console_keys.h"

#include <algorithm>

#include "platform/control_codes.h"

namespace quiplet {
namespace {

Key key_of(const KEY_EVENT_RECORD& key) {
  switch (key.uChar.UnicodeChar) {
    case L'\r':
      return Key::enter;
    case ESC:
      return Key::esc;
    // Only a zero character falls through to the virtual key; any other character has already
    // decided.
    case 0:
      break;
    default:
      return Key::other;
  }
  switch (key.wVirtualKeyCode) {
    case VK_RETURN:
      return Key::enter;
    case VK_ESCAPE:
      return Key::esc;
    default:
      return Key::other;
  }
}

}  // namespace

std::vector<Key> keys_of(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) {
    return {};
  }
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  // A repeat count of 0 is still one press.
  return std::vector<Key>(std::max<WORD>(key.wRepeatCount, 1), key_of(key));
}

}  // namespace quiplet
