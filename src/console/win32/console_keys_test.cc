#include "console/win32/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace quiplet {
namespace {

struct EventCase {
  const char* name;
  WORD virtual_key;
  WORD scan_code;
  wchar_t ch;
  bool down;
  WORD repeats;
  std::vector<int> codes;
};

INPUT_RECORD key_event(const EventCase& c) {
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = c.down;
  event.Event.KeyEvent.wRepeatCount = c.repeats;
  event.Event.KeyEvent.wVirtualKeyCode = c.virtual_key;
  event.Event.KeyEvent.wVirtualScanCode = c.scan_code;
  event.Event.KeyEvent.uChar.UnicodeChar = c.ch;
  return event;
}

TEST(ConsoleKeys, KeyEventsGiveThePcKeyboardCodes) {
  const std::vector<EventCase> cases = {
      {"Enter", VK_RETURN, 0x1C, L'\r', true, 1, {13}},
      {"Esc with its character", VK_ESCAPE, 0x01, 27, true, 1, {27}},
      // Some consoles (wine's) give Esc no character at all.
      {"Esc without a character", VK_ESCAPE, 0x01, 0, true, 1, {27}},
      {"Enter without a character", VK_RETURN, 0x1C, 0, true, 1, {13}},
      {"Ctrl+C with processed input off", 'C', 0x2E, 3, true, 1, {3}},
      {"a letter", 'A', 0x1E, L'a', true, 1, {'a'}},
      {"a key released", 'A', 0x1E, L'a', false, 1, {}},
      {"a held key", 'A', 0x1E, L'a', true, 3, {'a', 'a', 'a'}},
      {"a repeat count of 0 still one press", 'A', 0x1E, L'a', true, 0, {'a'}},
      {"a glyph of the PC", 0, 0, L'é', true, 1, {0x82}},
      {"a line-drawing glyph", 0, 0, L'─', true, 1, {0xC4}},
      {"a character the PC cannot show", 0, 0, L'€', true, 1, {}},
      {"Up", VK_UP, 0x48, 0, true, 1, {0, SCAN_UP}},
      {"Down", VK_DOWN, 0x50, 0, true, 1, {0, SCAN_DOWN}},
      {"Home", VK_HOME, 0x47, 0, true, 1, {0, SCAN_HOME}},
      {"Page Down", VK_NEXT, 0x51, 0, true, 1, {0, SCAN_PAGE_DOWN}},
      {"Delete", VK_DELETE, 0x53, 0, true, 1, {0, SCAN_DELETE}},
      {"F1", VK_F1, 0x3B, 0, true, 1, {0, SCAN_F1}},
      {"F10", VK_F10, 0x44, 0, true, 1, {0, SCAN_F1 + 9}},
      // The keyboard sends 0x57 and 0x58; the PC's BIOS reports its own codes.
      {"F11", VK_F11, 0x57, 0, true, 1, {0, SCAN_F11}},
      {"F12", VK_F12, 0x58, 0, true, 1, {0, SCAN_F12}},
      {"a held arrow", VK_LEFT, 0x4B, 0, true, 2, {0, SCAN_LEFT, 0, SCAN_LEFT}},
      // Keys without a character that the PC's table does not hold give
      // nothing, above all those whose scan codes are 13 and 27 (= and ]
      // with Ctrl on a US layout): they are neither Enter nor Esc.
      {"another key without a character", VK_PAUSE, 0x45, 0, true, 1, {}},
      {"a key of scan code 0x0D", VK_OEM_PLUS, 0x0D, 0, true, 1, {}},
      {"a key of scan code 0x1B", VK_OEM_6, 0x1B, 0, true, 1, {}},
      // Typed or pasted glyphs of the control bytes 13 and 27, and of 8,
      // are characters, not controls.
      {"a note, the glyph of 13", 0, 0, L'\u266A', true, 1, {}},
      {"a left arrow, the glyph of 27", 0, 0, L'\u2190', true, 1, {}},
      {"the glyph of 8", 0, 0, L'\u25D8', true, 1, {}},
      {"Ctrl+M, a carriage return", 'M', 0x32, L'\r', true, 1, {13}},
      {"Ctrl+[, an escape", VK_OEM_4, 0x1A, 27, true, 1, {27}},
      {"Shift alone", VK_SHIFT, 0x2A, 0, true, 1, {}},
      {"Ctrl alone", VK_CONTROL, 0x1D, 0, true, 1, {}},
      {"Alt alone", VK_MENU, 0x38, 0, true, 1, {}},
      {"Caps Lock", VK_CAPITAL, 0x3A, 0, true, 1, {}},
      {"nothing known at all", 0xFF, 0, 0, true, 1, {}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_codes(key_event(c)), c.codes);
  }
}

TEST(ConsoleKeys, OtherEventsGiveNoKey) {
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resize.Event.WindowBufferSizeEvent.dwSize = {100, 40};
  EXPECT_TRUE(key_codes(resize).empty());

  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  EXPECT_TRUE(key_codes(focus).empty());
}

}  // namespace
}  // namespace quiplet
