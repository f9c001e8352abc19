#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiplet {
namespace {

constexpr bool PARTIAL = true;
constexpr EscapeWait WAITING = EscapeWait::running;
constexpr EscapeWait WAITED = EscapeWait::over;
constexpr Key ENTER = Key::enter;
constexpr Key ESCAPE = Key::esc;
constexpr Key OTHER = Key::other;

struct KeyCase {
  std::string bytes;
  EscapeWait wait;
  bool partial;
  size_t consumed;
  Key key;
};

std::string printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\x1b') {
      text += "ESC ";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      text += "\\x" + std::to_string(static_cast<unsigned char>(c)) + " ";
    } else {
      text += c;
    }
  }
  return text;
}

void expect_decodes(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(printable(c.bytes) + (c.wait == WAITED ? " (wait over)" : ""));
    const DecodedKey key = decode_key(c.bytes, c.wait);
    EXPECT_EQ(key.partial, c.partial);
    EXPECT_EQ(key.consumed, c.consumed);
    if (!c.partial) {
      EXPECT_EQ(key.key, c.key);
    }
  }
}

TEST(DecodeKeyTest, CarriageReturnIsEnterAndEveryOtherByteAnotherKey) {
  expect_decodes({
      {"\r", WAITING, false, 1, ENTER},
      {"\r\r", WAITING, false, 1, ENTER},
      {"\x03", WAITING, false, 1, OTHER},
      {"\n", WAITING, false, 1, OTHER},
      {"a", WAITING, false, 1, OTHER},
      {" ", WAITING, false, 1, OTHER},
      {"\x7f", WAITING, false, 1, OTHER},
      {std::string("\0", 1), WAITING, false, 1, OTHER},
      {"\xc3\xa9", WAITING, false, 1, OTHER},
      {"", WAITING, PARTIAL, 0, OTHER},
  });
}

TEST(DecodeKeyTest, LoneEscWaitsThenIsEsc) {
  expect_decodes({
      {"\x1b", WAITING, PARTIAL, 0, OTHER},
      {"\x1b", WAITED, false, 1, ESCAPE},
      // Esc pressed twice before we looked.
      {"\x1b\x1b", WAITING, false, 1, ESCAPE},
      {"\x1b\x1b\r", WAITING, false, 1, ESCAPE},
      // Alt+Enter is an extended key, passed over: never Esc, never Enter.
      {"\x1b\r", WAITING, false, 2, OTHER},
  });
}

// The cursor, editing and function keys of the common terminals, plain and
// with modifiers: each is one other key taken whole, whatever the wait, and
// a sequence cut anywhere by a slow line waits for the rest, never reading
// as Esc or as another key.
TEST(DecodeKeyTest, KeysOfTheCommonTerminalsAreOneOtherKeyEach) {
  const std::vector<std::string> sequences = {
      "\x1b[A",      // xterm up
      "\x1bOB",      // application-mode down
      "\x1b[d",      // rxvt shifted left
      "\x1bOd",      // rxvt control left
      "\x1b[H",      // xterm home
      "\x1b[1~",     // VT220 home
      "\x1b[8~",     // rxvt end
      "\x1b[3~",     // delete
      "\x1b[6~",     // page down
      "\x1bOP",      // xterm F1
      "\x1b[[A",     // Linux console F1
      "\x1b[[E",     // Linux console F5
      "\x1b[21~",    // F10
      "\x1b[24~",    // F12
      "\x1b[1;5A",   // Ctrl+Up
      "\x1b[1;2P",   // Shift+F1
      "\x1b[3;5~",   // Ctrl+Delete
      "\x1b[24;2~",  // Shift+F12
      "\x1bO5P",     // Ctrl+F1, modifier in SS3
      "\x1b[6^",     // rxvt Ctrl+Page Down
      "\x1b[2@",     // rxvt Ctrl+Shift+Insert
  };
  for (const std::string& sequence : sequences) {
    expect_decodes({
        {sequence, WAITING, false, sequence.size(), OTHER},
        {sequence, WAITED, false, sequence.size(), OTHER},
    });
    for (size_t length = 1; length < sequence.size(); ++length) {
      expect_decodes({{sequence.substr(0, length), WAITING, PARTIAL, 0, OTHER}});
    }
  }
}

TEST(DecodeKeyTest, OtherOrCutSequencesAreOneOtherKeyNeverEnterOrEsc) {
  expect_decodes({
      // Complete but meaning no key here: keypad 5, focus reports, modified
      // other keys, a cursor report, a paste mark.
      {"\x1b[E", WAITING, false, 3, OTHER},
      {"\x1b[I", WAITING, false, 3, OTHER},
      {"\x1b[O", WAITING, false, 3, OTHER},
      {"\x1bOE", WAITING, false, 3, OTHER},
      {"\x1b[27;5;13~", WAITING, false, 10, OTHER},
      {"\x1b[13;5u", WAITING, false, 7, OTHER},
      {"\x1b[99~", WAITING, false, 5, OTHER},
      {"\x1b[?1;2c", WAITING, false, 7, OTHER},
      {"\x1b[12;40R", WAITING, false, 8, OTHER},
      {"\x1b[1 A", WAITING, false, 5, OTHER},
      {"\x1b[200~", WAITING, false, 6, OTHER},
      // Nothing more came in time.
      {"\x1b[", WAITED, false, 2, OTHER},
      {"\x1b[1;5", WAITED, false, 5, OTHER},
      {"\x1b[[", WAITED, false, 3, OTHER},
      {"\x1b[2$", WAITED, false, 4, OTHER},
      // A control byte ends the sequence and counts on its own.
      {"\x1b[1\r", WAITING, false, 3, OTHER},
      {"\x1b[[\r", WAITING, false, 3, OTHER},
      {"\x1bO\x1b", WAITING, false, 2, OTHER},
      // Garbage that never ends is not buffered for ever.
      {"\x1b[" + std::string(40, '1'), WAITING, false, 42, OTHER},
  });
}

TEST(DecodeKeyTest, AltWithAKeyIsAnotherKey) {
  expect_decodes({
      {"\x1bx", WAITING, false, 2, OTHER},
      {"\x1b ", WAITING, false, 2, OTHER},
      {"\x1b\x7f", WAITING, false, 2, OTHER},
      {"\x1b\xc3", WAITING, false, 2, OTHER},
  });
}

TEST(DecodeKeyTest, OnlyTheFirstKeyIsTaken) {
  expect_decodes({
      {"\x1b[A\r", WAITING, false, 3, OTHER},
      {"\x1b[1;5Ax", WAITING, false, 6, OTHER},
      {"\x1b[11~\x1b", WAITING, false, 5, OTHER},
      {"\x1bOPa", WAITING, false, 3, OTHER},
      {"\x1b[[Ax", WAITING, false, 4, OTHER},
  });
}

TEST(DecodeKeyTest, AStreamOfKeysDecodesInTurn) {
  std::string input = "\x1b[A\r\x1b[2;5~\x03\x1bOS\x1b[200~x\x1b";
  std::vector<Key> keys;
  while (!input.empty()) {
    DecodedKey key = decode_key(input, WAITING);
    if (key.partial) {
      key = decode_key(input, WAITED);
    }
    ASSERT_FALSE(key.partial);
    ASSERT_GT(key.consumed, 0u);
    input.erase(0, key.consumed);
    keys.push_back(key.key);
  }
  EXPECT_EQ(keys, (std::vector<Key>{OTHER, ENTER, OTHER, OTHER, OTHER, OTHER, OTHER, ESCAPE}));
}

}  // namespace
}  // namespace quiplet
