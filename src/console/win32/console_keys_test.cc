/*
 * Tests keys_of on records built from a table; each case expects one Key per press, none for
 * releases, and none for resize or focus events.
 */
#include "console/win32/console_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace quiplet {
namespace {

constexpr Key ENTER = Key::enter;
constexpr Key ESCAPE = Key::esc;
constexpr Key OTHER = Key::other;

// One key event as a case sets it: virtual key, scan code, UTF-16 character, press or release,
// repeat count, and the keys keys_of must return.
struct EventCase {
  const char* name;
  WORD virtual_key;
  WORD scan_code;
  wchar_t ch;
  bool down;
  WORD repeats;
  std::vector<Key> keys;
};

INPUT_RECORD key_event(const EventCase& c) {
  // Zero-initialised first, so every field a case does not set, the control key state among them,
  // is zero.
  INPUT_RECORD event{};
  event.EventType = KEY_EVENT;
  event.Event.KeyEvent.bKeyDown = c.down;
  event.Event.KeyEvent.wRepeatCount = c.repeats;
  event.Event.KeyEvent.wVirtualKeyCode = c.virtual_key;
  event.Event.KeyEvent.wVirtualScanCode = c.scan_code;
  event.Event.KeyEvent.uChar.UnicodeChar = c.ch;
  return event;
}

TEST(ConsoleKeys, KeyEventsGiveEnterEscOrAnotherKey) {
  // The cases set character and virtual key against each other: a CR or ESC character wins even on
  // 'M' or VK_OEM_4, a line feed on VK_RETURN is another key, and only a zero character lets
  // VK_RETURN or VK_ESCAPE decide.
  const std::vector<EventCase> cases = {
      {"Enter", VK_RETURN, 0x1C, L'\r', true, 1, {ENTER}},
      {"Esc with its character", VK_ESCAPE, 0x01, 27, true, 1, {ESCAPE}},
      // Some consoles (wine's) give Esc no character at all.
      {"Esc without a character", VK_ESCAPE, 0x01, 0, true, 1, {ESCAPE}},
      {"Enter without a character", VK_RETURN, 0x1C, 0, true, 1, {ENTER}},
      {"Ctrl+Enter, a line feed", VK_RETURN, 0x1C, L'\n', true, 1, {OTHER}},
      {"Ctrl+C with processed input off", 'C', 0x2E, 3, true, 1, {OTHER}},
      {"a letter", 'A', 0x1E, L'a', true, 1, {OTHER}},
      {"a key released", 'A', 0x1E, L'a', false, 1, {}},
      {"Enter released", VK_RETURN, 0x1C, L'\r', false, 1, {}},
      {"a held key", VK_RETURN, 0x1C, L'\r', true, 3, {ENTER, ENTER, ENTER}},
      {"a repeat count of 0 still one press", VK_ESCAPE, 0x01, 27, true, 0, {ESCAPE}},
      {"a glyph of the PC", 0, 0, L'é', true, 1, {OTHER}},
      {"a character the PC cannot show", 0, 0, L'€', true, 1, {OTHER}},
      {"Up", VK_UP, 0x48, 0, true, 1, {OTHER}},
      {"F12", VK_F12, 0x58, 0, true, 1, {OTHER}},
      {"a held arrow", VK_LEFT, 0x4B, 0, true, 2, {OTHER, OTHER}},
      // Keys without a character whose scan codes are 13 and 27 (= and ]
      // with Ctrl on a US layout) are neither Enter nor Esc.
      {"a key of scan code 0x0D", VK_OEM_PLUS, 0x0D, 0, true, 1, {OTHER}},
      {"a key of scan code 0x1B", VK_OEM_6, 0x1B, 0, true, 1, {OTHER}},
      // Typed or pasted glyphs of the control bytes 13, 27 and 8 are
      // characters, not controls.
      {"a note, the glyph of 13", 0, 0, L'\u266A', true, 1, {OTHER}},
      {"a left arrow, the glyph of 27", 0, 0, L'\u2190', true, 1, {OTHER}},
      {"the glyph of 8", 0, 0, L'\u25D8', true, 1, {OTHER}},
      {"Pause", VK_PAUSE, 0x45, 0, true, 1, {OTHER}},
      {"Ctrl+M, a carriage return", 'M', 0x32, L'\r', true, 1, {ENTER}},
      {"Ctrl+[, an escape", VK_OEM_4, 0x1A, 27, true, 1, {ESCAPE}},
      {"Shift alone", VK_SHIFT, 0x2A, 0, true, 1, {OTHER}},
      {"nothing known at all", 0xFF, 0, 0, true, 1, {OTHER}},
  };
  // SCOPED_TRACE puts the case's name on any failure, the one way to tell the looped cases apart.
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(key_event(c)), c.keys);
  }
}

TEST(ConsoleKeys, OtherEventsGiveNoKey) {
  // Records other than key events yield no key, whatever their own fields hold.
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resize.Event.WindowBufferSizeEvent.dwSize = {100, 40};
  EXPECT_TRUE(keys_of(resize).empty());

  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  EXPECT_TRUE(keys_of(focus).empty());
}

}  // namespace
}  // namespace quiplet
