#include "console/win32/console_keys.h"

#include "console/keys.h"
#include "console/win32/cp437_wide.h"

namespace quiplet {
namespace {

constexpr int KEY_TAB = 9;
constexpr int KEY_BACKSPACE = 8;

struct VirtualKeyCode {
  WORD virtual_key;
  int scan_code;
};

// The scan codes a PC's keyboard BIOS gives; F11 and F12 came later than
// the rest and have codes of their own there, not the keyboard's.
constexpr VirtualKeyCode EXTENDED_KEYS[] = {
    {VK_F1, SCAN_F1},         {VK_F2, SCAN_F1 + 1},      {VK_F3, SCAN_F1 + 2},
    {VK_F4, SCAN_F1 + 3},     {VK_F5, SCAN_F1 + 4},      {VK_F6, SCAN_F1 + 5},
    {VK_F7, SCAN_F1 + 6},     {VK_F8, SCAN_F1 + 7},      {VK_F9, SCAN_F1 + 8},
    {VK_F10, SCAN_F1 + 9},    {VK_F11, SCAN_F11},        {VK_F12, SCAN_F12},
    {VK_HOME, SCAN_HOME},     {VK_UP, SCAN_UP},          {VK_PRIOR, SCAN_PAGE_UP},
    {VK_LEFT, SCAN_LEFT},     {VK_RIGHT, SCAN_RIGHT},    {VK_END, SCAN_END},
    {VK_DOWN, SCAN_DOWN},     {VK_NEXT, SCAN_PAGE_DOWN}, {VK_INSERT, SCAN_INSERT},
    {VK_DELETE, SCAN_DELETE},
};

/// A byte the PC takes as a control when it comes from the keyboard.
bool is_control_byte(int byte) {
  return byte < 0x20 || byte == 0x7F;
}

/// The codes of one press of the key.
std::vector<int> press_codes(const KEY_EVENT_RECORD& key) {
  const wchar_t ch = key.uChar.UnicodeChar;
  if (ch != 0) {
    const int byte = cp437_from_wide(ch);
    // The PC draws glyphs for its control bytes (a note for 13, an arrow
    // for 27); typed, they are characters, and only the control itself,
    // CR or ESC, is Enter or Esc.
    if (byte < 0 || (ch >= 0x80 && is_control_byte(byte))) {
      return {};
    }
    return {byte};
  }
  switch (key.wVirtualKeyCode) {
    case VK_ESCAPE:
      return {KEY_ESC};
    case VK_RETURN:
      return {KEY_ENTER};
    case VK_TAB:
      return {KEY_TAB};
    case VK_BACK:
      return {KEY_BACKSPACE};
    default:
      break;
  }
  for (const VirtualKeyCode& known : EXTENDED_KEYS) {
    if (known.virtual_key == key.wVirtualKeyCode) {
      return {0, known.scan_code};
    }
  }
  // Any other key without a character gives nothing: the keyboard's own
  // scan code is no PC code, and one of 13 or 27 would read as Enter or
  // Esc.
  return {};
}

}  // namespace

std::vector<int> key_codes(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) {
    return {};
  }
  const std::vector<int> once = press_codes(event.Event.KeyEvent);
  std::vector<int> codes;
  const int repeats = event.Event.KeyEvent.wRepeatCount > 0 ? event.Event.KeyEvent.wRepeatCount : 1;
  for (int i = 0; i < repeats; ++i) {
    codes.insert(codes.end(), once.begin(), once.end());
  }
  return codes;
}

}  // namespace quiplet
