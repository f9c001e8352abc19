#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiplet {
namespace {

constexpr bool PARTIAL = true;
constexpr bool WAITED = true;

struct KeyCase {
  std::string bytes;
  bool wait_over;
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
    SCOPED_TRACE(printable(c.bytes) + (c.wait_over ? " (wait over)" : ""));
    const DecodedKey key = decode_key(c.bytes, c.wait_over);
    EXPECT_EQ(key.partial, c.partial);
    EXPECT_EQ(key.consumed, c.consumed);
    EXPECT_EQ(key.codes, c.codes);
  }
}

TEST(DecodeKeyTest, OrdinaryBytesAreTheirOwnCodes) {
  expect_decodes({
      {"\r", false, false, 1, {13}},
      {"\x03", false, false, 1, {3}},
      {"\n", false, false, 1, {10}},
      {"a", false, false, 1, {'a'}},
      {" ", false, false, 1, {' '}},
      {"\x7f", false, false, 1, {127}},
      {std::string("\0", 1), false, false, 1, {0}},
      {"\xc3\xa9", false, false, 1, {0xC3}},
      {"\r\r", false, false, 1, {13}},
      {"", false, PARTIAL, 0, {}},
  });
}

TEST(DecodeKeyTest, LoneEscWaitsThenIsEsc) {
  expect_decodes({
      {"\x1b", false, PARTIAL, 0, {}},
      {"\x1b", WAITED, false, 1, {27}},
      // Esc pressed twice before we looked.
      {"\x1b\x1b", false, false, 1, {27}},
      {"\x1b\x1b\r", false, false, 1, {27}},
      // Alt+Enter is an extended key, passed over: never Esc, never Enter.
      {"\x1b\r", false, false, 2, {}},
  });
}

TEST(DecodeKeyTest, CursorAndEditingKeysGiveZeroAndTheScanCode) {
  expect_decodes({
      {"\x1b[A", false, false, 3, {0, SCAN_UP}},    {"\x1b[B", false, false, 3, {0, SCAN_DOWN}},
      {"\x1b[C", false, false, 3, {0, SCAN_RIGHT}}, {"\x1b[D", false, false, 3, {0, SCAN_LEFT}},
      {"\x1bOA", false, false, 3, {0, 72}},         {"\x1bOB", false, false, 3, {0, 80}},
      {"\x1bOC", false, false, 3, {0, 77}},         {"\x1bOD", false, false, 3, {0, 75}},
      {"\x1b[H", false, false, 3, {0, 71}},         {"\x1bOH", false, false, 3, {0, 71}},
      {"\x1b[1~", false, false, 4, {0, 71}},        {"\x1b[7~", false, false, 4, {0, 71}},
      {"\x1b[F", false, false, 3, {0, 79}},         {"\x1bOF", false, false, 3, {0, 79}},
      {"\x1b[4~", false, false, 4, {0, 79}},        {"\x1b[8~", false, false, 4, {0, 79}},
      {"\x1b[2~", false, false, 4, {0, 82}},        {"\x1b[3~", false, false, 4, {0, 83}},
      {"\x1b[5~", false, false, 4, {0, 73}},        {"\x1b[6~", false, false, 4, {0, 81}},
  });
}

TEST(DecodeKeyTest, FunctionKeysGiveZeroAndTheScanCode) {
  expect_decodes({
      {"\x1bOP", false, false, 3, {0, 59}},
      {"\x1bOQ", false, false, 3, {0, 60}},
      {"\x1bOR", false, false, 3, {0, 61}},
      {"\x1bOS", false, false, 3, {0, 62}},
      {"\x1b[11~", false, false, 5, {0, 59}},
      {"\x1b[12~", false, false, 5, {0, 60}},
      {"\x1b[13~", false, false, 5, {0, 61}},
      {"\x1b[14~", false, false, 5, {0, 62}},
      {"\x1b[15~", false, false, 5, {0, 63}},
      {"\x1b[17~", false, false, 5, {0, 64}},
      {"\x1b[18~", false, false, 5, {0, 65}},
      {"\x1b[19~", false, false, 5, {0, 66}},
      {"\x1b[20~", false, false, 5, {0, 67}},
      {"\x1b[21~", false, false, 5, {0, 68}},
      {"\x1b[23~", false, false, 5, {0, 133}},
      {"\x1b[24~", false, false, 5, {0, 134}},
      {"\x1b[[A", false, false, 4, {0, 59}},
      {"\x1b[[E", false, false, 4, {0, 63}},
  });
}

TEST(DecodeKeyTest, ModifiedKeysGiveThePlainKey) {
  expect_decodes({
      {"\x1b[1;5A", false, false, 6, {0, SCAN_UP}},
      {"\x1b[1;2D", false, false, 6, {0, SCAN_LEFT}},
      {"\x1b[1;3H", false, false, 6, {0, SCAN_HOME}},
      {"\x1b[1;2P", false, false, 6, {0, 59}},
      {"\x1b[3;5~", false, false, 6, {0, SCAN_DELETE}},
      {"\x1b[24;2~", false, false, 7, {0, SCAN_F12}},
      {"\x1bO5P", false, false, 4, {0, 59}},
      {"\x1b[6^", false, false, 4, {0, SCAN_PAGE_DOWN}},
      {"\x1b[a", false, false, 3, {0, SCAN_UP}},
      {"\x1bOd", false, false, 3, {0, SCAN_LEFT}},
  });
}

TEST(DecodeKeyTest, UnfinishedSequencesWaitForMoreBytes) {
  expect_decodes({
      {"\x1b[", false, PARTIAL, 0, {}},
      {"\x1bO", false, PARTIAL, 0, {}},
      {"\x1b[1", false, PARTIAL, 0, {}},
      {"\x1b[1;5", false, PARTIAL, 0, {}},
      {"\x1b[2", false, PARTIAL, 0, {}},
      {"\x1b[[", false, PARTIAL, 0, {}},
      {"\x1b[15", false, PARTIAL, 0, {}},
  });
}

TEST(DecodeKeyTest, UnknownOrCutSequencesAreSwallowedNeverEnterOrEsc) {
  expect_decodes({
      // Complete but meaning no key: keypad 5, focus reports, modified
      // other keys, a cursor report.
      {"\x1b[E", false, false, 3, {}},
      {"\x1b[I", false, false, 3, {}},
      {"\x1b[O", false, false, 3, {}},
      {"\x1bOE", false, false, 3, {}},
      {"\x1b[27;5;13~", false, false, 10, {}},
      {"\x1b[13;5u", false, false, 7, {}},
      {"\x1b[99~", false, false, 5, {}},
      {"\x1b[?1;2c", false, false, 7, {}},
      {"\x1b[12;40R", false, false, 8, {}},
      {"\x1b[1 A", false, false, 5, {}},
      // Nothing more came in time.
      {"\x1b[", WAITED, false, 2, {}},
      {"\x1b[1;5", WAITED, false, 5, {}},
      {"\x1b[[", WAITED, false, 3, {}},
      {"\x1b[2$", WAITED, false, 4, {}},
      // A control byte ends the sequence and counts on its own.
      {"\x1b[1\r", false, false, 3, {}},
      {"\x1bO\x1b", false, false, 2, {}},
      // Garbage that never ends is not buffered for ever.
      {"\x1b[" + std::string(40, '1'), false, false, 42, {}},
  });
}

TEST(DecodeKeyTest, AltWithAKeyIsSwallowed) {
  expect_decodes({
      {"\x1bx", false, false, 2, {}},
      {"\x1b ", false, false, 2, {}},
      {"\x1b\x7f", false, false, 2, {}},
      {"\x1b\xc3", false, false, 2, {}},
  });
}

TEST(DecodeKeyTest, OnlyTheFirstKeyIsTaken) {
  expect_decodes({
      {"\x1b[A\r", false, false, 3, {0, SCAN_UP}},
      {"\x1b[1;5Ax", false, false, 6, {0, SCAN_UP}},
      {"\x1b[11~\x1b", false, false, 5, {0, 59}},
      {"\x1bOPa", false, false, 3, {0, 59}},
  });
}

TEST(DecodeKeyTest, AStreamOfKeysDecodesInTurn) {
  std::string input = "\x1b[A\r\x1b[2;5~\x03\x1bOS\x1b[200~x\x1b";
  std::vector<int> codes;
  while (!input.empty()) {
    DecodedKey key = decode_key(input, false);
    if (key.partial) {
      key = decode_key(input, true);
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
