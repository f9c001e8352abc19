#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiplet {
namespace {

constexpr bool PARTIAL = true;
constexpr EscapeWait WAITING = EscapeWait::running;
constexpr EscapeWait WAITED = EscapeWait::over;

struct KeyCase {
  std::string bytes;
  EscapeWait wait;
  bool partial;
  size_t consumed;
  std::vector<int> codes;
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
    EXPECT_EQ(key.codes, c.codes);
  }
}

TEST(DecodeKeyTest, OrdinaryBytesAreTheirOwnCodes) {
  expect_decodes({
      {"\r", WAITING, false, 1, {13}},
      {"\x03", WAITING, false, 1, {3}},
      {"\n", WAITING, false, 1, {10}},
      {"a", WAITING, false, 1, {'a'}},
      {" ", WAITING, false, 1, {' '}},
      {"\x7f", WAITING, false, 1, {127}},
      {std::string("\0", 1), WAITING, false, 1, {0}},
      {"\xc3\xa9", WAITING, false, 1, {0xC3}},
      {"\r\r", WAITING, false, 1, {13}},
      {"", WAITING, PARTIAL, 0, {}},
  });
}

TEST(DecodeKeyTest, LoneEscWaitsThenIsEsc) {
  expect_decodes({
      {"\x1b", WAITING, PARTIAL, 0, {}},
      {"\x1b", WAITED, false, 1, {27}},
      // Esc pressed twice before we looked.
      {"\x1b\x1b", WAITING, false, 1, {27}},
      {"\x1b\x1b\r", WAITING, false, 1, {27}},
      // Alt+Enter is an extended key, passed over: never Esc, never Enter.
      {"\x1b\r", WAITING, false, 2, {}},
  });
}

// Whatever the wait, every sequence of the table is its key, taken whole.
TEST(DecodeKeyTest, EveryKnownSequenceGivesZeroAndItsScanCode) {
  for (const KeySequence& entry : key_sequences()) {
    for (EscapeWait wait : {WAITING, WAITED}) {
      SCOPED_TRACE(printable(std::string(entry.bytes)));
      const DecodedKey key = decode_key(entry.bytes, wait);
      EXPECT_FALSE(key.partial);
      EXPECT_EQ(key.consumed, entry.bytes.size());
      EXPECT_EQ(key.codes, (std::vector<int>{0, entry.scan}));
    }
  }
}

// A sequence cut anywhere by a slow line waits for the rest, never reads
// as Esc or as another key.
TEST(DecodeKeyTest, EveryProperPrefixOfAKnownSequenceWaitsForMore) {
  for (const KeySequence& entry : key_sequences()) {
    for (size_t length = 1; length < entry.bytes.size(); ++length) {
      const std::string prefix(entry.bytes.substr(0, length));
      SCOPED_TRACE(printable(prefix));
      const DecodedKey key = decode_key(prefix, WAITING);
      EXPECT_TRUE(key.partial);
      EXPECT_EQ(key.consumed, 0u);
      EXPECT_TRUE(key.codes.empty());
    }
  }
}

// A few sequences from each family of terminals, against the PC's own
// scan codes, so that the table itself is checked and not only its use.
TEST(DecodeKeyTest, SequencesOfTheCommonTerminals) {
  expect_decodes({
      {"\x1b[A", WAITING, false, 3, {0, 72}},     // xterm up
      {"\x1bOB", WAITING, false, 3, {0, 80}},     // application-mode down
      {"\x1b[d", WAITING, false, 3, {0, 75}},     // rxvt shifted left
      {"\x1b[1~", WAITING, false, 4, {0, 71}},    // VT220 home
      {"\x1b[8~", WAITING, false, 4, {0, 79}},    // rxvt end
      {"\x1b[3~", WAITING, false, 4, {0, 83}},    // delete
      {"\x1b[6~", WAITING, false, 4, {0, 81}},    // page down
      {"\x1bOP", WAITING, false, 3, {0, 59}},     // xterm F1
      {"\x1b[[E", WAITING, false, 4, {0, 63}},    // Linux console F5
      {"\x1b[21~", WAITING, false, 5, {0, 68}},   // F10
      {"\x1b[24~", WAITING, false, 5, {0, 134}},  // F12
  });
}

TEST(DecodeKeyTest, ModifiedKeysGiveThePlainKey) {
  expect_decodes({
      {"\x1b[1;5A", WAITING, false, 6, {0, SCAN_UP}},
      {"\x1b[1;2D", WAITING, false, 6, {0, SCAN_LEFT}},
      {"\x1b[1;3H", WAITING, false, 6, {0, SCAN_HOME}},
      {"\x1b[1;2P", WAITING, false, 6, {0, 59}},
      {"\x1b[3;5~", WAITING, false, 6, {0, SCAN_DELETE}},
      {"\x1b[24;2~", WAITING, false, 7, {0, SCAN_F12}},
      {"\x1bO5P", WAITING, false, 4, {0, 59}},
      {"\x1b[6^", WAITING, false, 4, {0, SCAN_PAGE_DOWN}},
      {"\x1b[a", WAITING, false, 3, {0, SCAN_UP}},
      {"\x1bOd", WAITING, false, 3, {0, SCAN_LEFT}},
  });
}

TEST(DecodeKeyTest, UnfinishedSequencesWaitForMoreBytes) {
  expect_decodes({
      {"\x1b[", WAITING, PARTIAL, 0, {}},
      {"\x1bO", WAITING, PARTIAL, 0, {}},
      {"\x1b[1", WAITING, PARTIAL, 0, {}},
      {"\x1b[1;5", WAITING, PARTIAL, 0, {}},
      {"\x1b[2", WAITING, PARTIAL, 0, {}},
      {"\x1b[[", WAITING, PARTIAL, 0, {}},
      {"\x1b[15", WAITING, PARTIAL, 0, {}},
  });
}

TEST(DecodeKeyTest, UnknownOrCutSequencesAreSwallowedNeverEnterOrEsc) {
  expect_decodes({
      // Complete but meaning no key: keypad 5, focus reports, modified
      // other keys, a cursor report.
      {"\x1b[E", WAITING, false, 3, {}},
      {"\x1b[I", WAITING, false, 3, {}},
      {"\x1b[O", WAITING, false, 3, {}},
      {"\x1bOE", WAITING, false, 3, {}},
      {"\x1b[27;5;13~", WAITING, false, 10, {}},
      {"\x1b[13;5u", WAITING, false, 7, {}},
      {"\x1b[99~", WAITING, false, 5, {}},
      {"\x1b[?1;2c", WAITING, false, 7, {}},
      {"\x1b[12;40R", WAITING, false, 8, {}},
      {"\x1b[1 A", WAITING, false, 5, {}},
      // Nothing more came in time.
      {"\x1b[", WAITED, false, 2, {}},
      {"\x1b[1;5", WAITED, false, 5, {}},
      {"\x1b[[", WAITED, false, 3, {}},
      {"\x1b[2$", WAITED, false, 4, {}},
      // A control byte ends the sequence and counts on its own.
      {"\x1b[1\r", WAITING, false, 3, {}},
      {"\x1bO\x1b", WAITING, false, 2, {}},
      // Garbage that never ends is not buffered for ever.
      {"\x1b[" + std::string(40, '1'), WAITING, false, 42, {}},
  });
}

TEST(DecodeKeyTest, AltWithAKeyIsSwallowed) {
  expect_decodes({
      {"\x1bx", WAITING, false, 2, {}},
      {"\x1b ", WAITING, false, 2, {}},
      {"\x1b\x7f", WAITING, false, 2, {}},
      {"\x1b\xc3", WAITING, false, 2, {}},
  });
}

TEST(DecodeKeyTest, OnlyTheFirstKeyIsTaken) {
  expect_decodes({
      {"\x1b[A\r", WAITING, false, 3, {0, SCAN_UP}},
      {"\x1b[1;5Ax", WAITING, false, 6, {0, SCAN_UP}},
      {"\x1b[11~\x1b", WAITING, false, 5, {0, 59}},
      {"\x1bOPa", WAITING, false, 3, {0, 59}},
  });
}

TEST(DecodeKeyTest, AStreamOfKeysDecodesInTurn) {
  std::string input = "\x1b[A\r\x1b[2;5~\x03\x1bOS\x1b[200~x\x1b";
  std::vector<int> codes;
  while (!input.empty()) {
    DecodedKey key = decode_key(input, WAITING);
    if (key.partial) {
      key = decode_key(input, WAITED);
    }
    ASSERT_FALSE(key.partial);
    ASSERT_GT(key.consumed, 0u);
    input.erase(0, key.consumed);
    codes.insert(codes.end(), key.codes.begin(), key.codes.end());
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 72, 13, 0, 82, 3, 0, 62, 'x', 27}));
}

}  // namespace
}  // namespace quiplet
