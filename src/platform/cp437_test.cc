#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testing/platform/cp437_text.h"

namespace quiplet {
namespace {

/// The one code point of a UTF-8 text, or -1 when it is not exactly one
/// well-formed code point.
long single_code_point(std::string_view text) {
  if (text.empty()) {
    return -1;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte gives the length; 0x80 to 0xC1 are continuation bytes or overlong two-byte leads
  // and get 0, and any byte past the length also rejects the text.
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || text.size() != length) {
    return -1;
  }
  // The mask keeps the lead's payload bits, 0x7F >> 2 = 0x1F for two bytes: for C3 A9, 0xC3 & 0x1F
  // = 3, then (3 << 6) | 0x29 = 0xE9.
  long code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return -1;
    }
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

TEST(Cp437Test, KnownGlyphs) {
  const std::pair<uint8_t, std::string_view> cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x07, "•"}, {0x0D, "♪"}, {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"},
      {0x9B, "¢"}, {0xB3, "│"}, {0xB4, "┤"}, {0xBF, "┐"}, {0xC0, "└"}, {0xC3, "├"},
      {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xD9, "┘"}, {0xDA, "┌"}, {0xDB, "█"},
      {0xE1, "ß"}, {0xE6, "µ"}, {0xF8, "°"}, {0xFE, "■"}, {0xFF, " "},
  };
  for (const auto& [byte, glyph] : cases) {
    EXPECT_EQ(cp437_glyph(byte), glyph) << "byte " << int{byte};
  }
}

TEST(Cp437Test, EveryGlyphIsOnePrintableCodePoint) {
  std::set<long> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const long code = single_code_point(cp437_glyph(static_cast<uint8_t>(byte)));
    ASSERT_NE(code, -1) << "byte " << byte;
    // Rejects the C0 controls, DEL and the C1 range 0x80 to 0x9F, so no glyph can act as a
    // terminal control.
    EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0)) << "control for byte " << byte;
    // Bytes 0 and 0xFF show a space just as 0x20 does, so only they are left out of the check for
    // repeats.
    if (byte != 0 && byte != 0xFF) {
      EXPECT_TRUE(seen.insert(code).second) << "byte " << byte << " repeats a glyph";
    }
  }
}

TEST(Cp437Test, ToUtf8ConvertsEveryByte) {
  EXPECT_EQ(cp437_to_utf8("\xDA\xC4\xBF x\x1b\x9b"), "┌─┐ x←¢");
  // The length is given because a bare "\0" would read as empty; the expectation makes NUL a
  // space.
  EXPECT_EQ(cp437_to_utf8(std::string_view("\0", 1)), " ");
  EXPECT_EQ(cp437_to_utf8(""), "");
}

TEST(Cp437Test, StandInsArePrintableAscii) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = cp437_stand_in(static_cast<uint8_t>(byte));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << byte;
    // Printable ASCII must stay itself so ordinary tagline text is unchanged on such a terminal.
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(c, static_cast<char>(byte));
    }
  }
}

TEST(Cp437Test, StandInsForLineDrawing) {
  const std::pair<uint8_t, char> cases[] = {
      {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'}, {0xBF, '+'},
      {0xC0, '+'}, {0xD9, '+'}, {0xB4, '+'}, {0xC3, '+'}, {0xC5, '+'}, {0xC9, '+'},
      {0xDB, '#'}, {0x00, ' '}, {0xFF, ' '}, {0x82, 'e'}, {0x1B, '<'}, {0x9B, 'c'},
  };
  for (const auto& [byte, stand_in] : cases) {
    EXPECT_EQ(cp437_stand_in(byte), stand_in) << "byte " << int{byte};
  }
}

}  // namespace
}  // namespace quiplet

namespace quiplet {
namespace {

// Every glyph the screen shows for a byte above 127 reads back as that
// byte; the glyphs of control codes read back as their printable stand-ins.
TEST(Cp437FromUnicodeTest, InvertsTheGlyphTable) {
  // Bytes 0 and 255 are skipped because their blank glyph reads back as 32, not as them.
  for (int byte = 1; byte < 255; ++byte) {
    const long code = single_code_point(cp437_glyph(static_cast<uint8_t>(byte)));
    const auto expected = byte < 0x20 || byte == 0x7F
                              ? static_cast<uint8_t>(cp437_stand_in(static_cast<uint8_t>(byte)))
                              : static_cast<uint8_t>(byte);
    EXPECT_EQ(cp437_from_code_point(static_cast<char32_t>(code)), expected) << "byte " << byte;
    // The UTF-8 entry point must give the same byte as the code-point one.
    EXPECT_EQ(cp437_from_utf8(cp437_glyph(static_cast<uint8_t>(byte))), expected)
        << "byte " << byte;
  }
}

TEST(Cp437FromUnicodeTest, TypographyAndTheRest) {
  // Tab passes through because anything below 0x80 is returned as itself; the last two, a lone
  // lead byte and an overlong NUL, are malformed and give '?'.
  const std::pair<std::string_view, uint8_t> cases[] = {
      {"\t", '\t'},
      {"\xC2\xA0", ' '},       // no-break space
      {"\xE2\x80\x98", '\''},  // ‘
      {"\xE2\x80\x99", '\''},  // ’
      {"\xE2\x80\x9C", '"'},   // “
      {"\xE2\x80\x9D", '"'},   // ”
      {"\xE2\x80\x9E", '"'},   // „
      {"\xE2\x80\x93", '-'},   // –
      {"\xE2\x80\x94", '-'},   // —
      {"\xE2\x88\x92", '-'},   // −
      {"\xE2\x80\xA6", '.'},   // …
      {"\xE2\x80\xB9", '<'},   // ‹
      {"\xE2\x86\x92", '>'},   // → is the glyph of Ctrl-Z
      {"\xE2\x97\x99", '#'},   // ◙ is the glyph of the line feed
      {"\xE2\x99\xAA", '?'},   // ♪ is the glyph of the carriage return
      {"\xE2\x98\xBA", 'o'},   // ☺
      {"\xE2\x8C\x82", '^'},   // ⌂ is the glyph of 127
      {"\xC3\xA3", '?'},       // ã: no such letter on the PC
      {"\xE2\x82\xAC", '?'},   // €
      {"\xF0\x9F\x98\x80", '?'},
      {"\xEF\xBB\xBF", '?'},  // a byte order mark inside the text
      {"\xC3", '?'},
      {"\xC0\x80", '?'},
  };
  for (const auto& [sequence, byte] : cases) {
    EXPECT_EQ(cp437_from_utf8(sequence), byte) << testing::PrintToString(std::string(sequence));
  }
}

}  // namespace
}  // namespace quiplet
