#include "source/text_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace quiplet {
namespace {

/// What a piece of text shows, a character at a time through
/// decode_character; '|' marks where the text ended at a Ctrl-Z.
std::string shown_by_steps(std::string_view bytes, TextEncoding encoding) {
  std::string shown;
  while (!bytes.empty()) {
    DecodeStep step = decode_character(bytes, encoding);
    EXPECT_GT(step.taken, 0u);
    if (step.found && step.decoded.kind == DecodedKind::end_of_text) {
      return shown + '|';
    }
    if (step.found) {
      shown += static_cast<char>(step.decoded.shown);
    }
    bytes.remove_prefix(step.taken);
  }
  return shown;
}

/// The same through the decoder a byte at a time, as the scanner feeds it;
/// it stops at the Ctrl-Z.
std::string shown_by_bytes(std::string_view bytes, TextEncoding encoding) {
  TextDecoder decoder(encoding);
  std::string shown;
  DecodedCharacter decoded;
  for (char c : bytes) {
    decoder.feed(static_cast<uint8_t>(c));
    while (decoder.next(decoded)) {
      if (decoded.kind == DecodedKind::end_of_text) {
        return shown + '|';
      }
      shown += static_cast<char>(decoded.shown);
    }
  }
  decoder.finish();
  while (decoder.next(decoded)) {
    shown += static_cast<char>(decoded.shown);
  }
  return shown;
}

struct Case {
  std::string bytes;
  std::string shown;
};

void expect_shown(const Case (&cases)[], size_t count, TextEncoding encoding) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(shown_by_steps(c.bytes, encoding), c.shown);
    EXPECT_EQ(shown_by_bytes(c.bytes, encoding), c.shown);
  }
}

// Each byte outside a well-formed character is one '?', a cut sequence one
// '?' for the whole cut, and the characters around them stay.
TEST(TextDecoderTest, StrayUtf8BytesBecomeOneQuestionMarkEach) {
  const Case cases[] = {
      {"X\x82Y", "X?Y"},
      {"Caf\x82 au lait", "Caf? au lait"},
      {"1\xAB cup \xB3 old", "1? cup ? old"},
      {"caf\xC3\xA9", "caf\x82"},
      {"\xC3\xA9\xA9\xA9", "\x82??"},  // too many continuation bytes
      {"\xE2\x82"
       "A",
       "?A"},                     // a cut sequence is one '?'
      {"\xF0\x9F\x98\n", "?\n"},  // cut by a line feed
      {"\xF0\x9F\x98", "?"},      // cut by the end
      {"\xC3\xC3\xA9", "?\x82"},  // a lead byte cut by another
      {"\xE0\x80\x80", "???"},    // overlong: no start of a character
      {"\xE0\xA0\x80"
       "a",
       "?a"},                        // U+0800, no PC glyph
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\xC0\x80\xC1\xBF", "????"},  // overlong two-byte forms
      {"\xF5\x80\xFF", "???"},       // bytes that start nothing
      {"\xC3\r\xA9\r\n", "\x82\n"},  // carriage returns dropped, even inside
      {"\xE2\x80\x99s", "'s"},       // a look-alike, not a '?'
      {"\xE2\x82\xAC", "?"},         // the euro sign has no glyph
      {"a\xC3\x1A\xA9", "a?|"},      // a Ctrl-Z cuts the character
  };
  expect_shown(cases, std::size(cases), TextEncoding::utf8);
}

TEST(TextDecoderTest, Utf16CodeUnitsFollowTheTextRules) {
  const Case little[] = {
      {std::string("H\0i\0\n\0", 6), "Hi\n"},
      {std::string("\x0D\x01\x0D\0\n\0", 6), "?\n"},    // č holds 0Dh; U+000D dropped
      {std::string("\xE9\0", 2), "\x82"},               // é
      {std::string("\x3D\xD8\x00\xDE", 4), "?"},        // U+1F600, one character without glyph
      {std::string("\x3D\xD8\x0D\0\x00\xDE", 6), "?"},  // a dropped CR inside the pair
      {std::string("\x3D\xD8"
                   "a\0",
                   4),
       "?a"},  // a lone high surrogate
      {std::string("\x00\xDE"
                   "a\0",
                   4),
       "?a"},  // a lone low surrogate
      {std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), "??"},
      {std::string("a\0\0\0b\0", 6), std::string("a\0b", 3)},  // U+0000 stays, to cut the line
      {std::string("a\0\x1A\0b\0", 6), "a|"},
      {std::string("\x1A\x01", 2), "?"},           // U+011A is no Ctrl-Z
      {std::string("a\0b", 3), "a?"},              // an odd last byte
      {std::string("\x14\x20\x26\x20", 4), "-."},  // look-alikes: en dash, ellipsis
  };
  expect_shown(little, std::size(little), TextEncoding::utf16_le);
  const Case big[] = {
      {std::string("\0H\0i\0\n", 6), "Hi\n"},
      {std::string("\x01\x0D\0\x0D\0\n", 6), "?\n"},
      {std::string("\xD8\x3D\xDE\x00", 4), "?"},
      {std::string("\0a\0\x1A\0b", 6), "a|"},
  };
  expect_shown(big, std::size(big), TextEncoding::utf16_be);
}

TEST(TextDecoderTest, CodePage437BytesStandAsTheyAre) {
  const Case cases[] = {
      {"caf\x82\r\n", "caf\x82\n"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\x1A"
       "b",
       "a|"},
  };
  expect_shown(cases, std::size(cases), TextEncoding::cp437);
}

// What --check needs to name a character: its code (for bytes that are
// not one, the first of them) and whether the screen has anything but '?'
// for it.
TEST(TextDecoderTest, TellsCharactersWithoutGlyphFromIllFormedBytes) {
  struct Named {
    std::string bytes;
    DecodedKind kind;
    char32_t code;
    bool without_glyph;
    size_t taken;
  };
  const Named cases[] = {
      {"\xE2\x82\xAC!", DecodedKind::character, U'€', true, 3},
      {"?!", DecodedKind::character, U'?', false, 1},
      {"\xC3\xA9", DecodedKind::character, U'é', false, 2},
      {"\xE2\x80\x9C", DecodedKind::character, U'“', false, 3},
      {"\x82"
       "a",
       DecodedKind::ill_formed, 0x82, false, 1},
      {"\xE2\x82"
       "a",
       DecodedKind::ill_formed, 0xE2, false, 2},
      {"\xC3\r\r\xA9", DecodedKind::character, U'é', false, 4},
      {"\xE2\x82", DecodedKind::ill_formed, 0xE2, false, 2},
      {"\xF5", DecodedKind::ill_formed, 0xF5, false, 1},
      {"\x1A", DecodedKind::end_of_text, 0, false, 1},
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    DecodeStep step = decode_character(c.bytes, TextEncoding::utf8);
    ASSERT_TRUE(step.found);
    EXPECT_EQ(step.decoded.kind, c.kind);
    if (c.kind != DecodedKind::end_of_text) {
      EXPECT_EQ(step.decoded.code, c.code);
    }
    EXPECT_EQ(without_glyph(step.decoded, TextEncoding::utf8), c.without_glyph);
    EXPECT_EQ(step.taken, c.taken);
  }
  EXPECT_FALSE(decode_character("\r\r", TextEncoding::utf8).found);
  EXPECT_EQ(decode_character("\r\r", TextEncoding::utf8).taken, 2u);
}

}  // namespace
}  // namespace quiplet
