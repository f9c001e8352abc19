#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/platform/utf8_model.h"

namespace quiplet {
namespace {

TEST(Utf8Test, DecodesOneWellFormedCharacter) {
  const std::pair<std::string_view, std::optional<char32_t>> cases[] = {
      {"A", U'A'},
      {"\xC3\xA9", U'é'},
      {"\xE2\x94\x80", U'─'},
      {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
      {"", std::nullopt},
      {"\x80", std::nullopt},          // a lone continuation byte
      {"\xC3", std::nullopt},          // cut short
      {"\xC3\xA9\xA9", std::nullopt},  // one byte too many
      {"\xC3"
       "A",
       std::nullopt},                      // no continuation
      {"\xC0\x80", std::nullopt},          // overlong NUL
      {"\xC1\xBF", std::nullopt},          // overlong
      {"\xE0\x9F\xBF", std::nullopt},      // overlong three-byte
      {"\xF0\x8F\xBF\xBF", std::nullopt},  // overlong four-byte
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xF5\x80\x80\x80", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const auto& [sequence, code] : cases) {
    EXPECT_EQ(decode_utf8(sequence), code) << testing::PrintToString(std::string(sequence));
  }
}

TEST(Utf8Test, ReadsPiecesOfText) {
  const std::string ascii_page(4096, 'a');
  struct Case {
    std::string piece;
    PieceEnd end;
    Utf8Reading reading;
  };
  const Case cases[] = {
      {"", PieceEnd::text_end, Utf8Reading::ascii},
      {"plain\n", PieceEnd::text_end, Utf8Reading::ascii},
      {"caf\xC3\xA9\n", PieceEnd::text_end, Utf8Reading::multibyte},
      {ascii_page + "\xE2\x80\x99", PieceEnd::text_end, Utf8Reading::multibyte},
      // Code page 437: accents and line drawing.
      {"caf\x82\n", PieceEnd::text_end, Utf8Reading::malformed},
      {"\xC4\xC4\xB3", PieceEnd::text_end, Utf8Reading::malformed},
      {"\xCD\xCD\xBA", PieceEnd::text_end, Utf8Reading::malformed},
      {"\xDA\xC4\xBF\n\xB3 x \xB3\n", PieceEnd::text_end, Utf8Reading::malformed},
      // A character cut by the end of the piece.
      {"caf\xC3", PieceEnd::text_end, Utf8Reading::malformed},
      {"caf\xC3", PieceEnd::cut, Utf8Reading::ascii},
      {"\xC3\xA9 \xE2\x94", PieceEnd::cut, Utf8Reading::multibyte},
      {"\xC3\xA9 \xE0\x80", PieceEnd::cut, Utf8Reading::malformed},  // would be overlong
      {"\xC3\xA9 \xED\xA0", PieceEnd::cut, Utf8Reading::malformed},  // would be a surrogate
      {"\xC3\xA9 \xC3"
       "A",
       PieceEnd::cut, Utf8Reading::malformed},
      {"\xC3\xA9\x80", PieceEnd::cut, Utf8Reading::malformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_as_utf8_passing_over(c.piece, '\r', c.end), c.reading) << testing::PrintToString(
        c.piece.size() > 40 ? c.piece.substr(c.piece.size() - 40) : c.piece);
  }
}

// Every piece of up to five bytes from an alphabet of ASCII, carriage
// returns and the lead and continuation bytes at each edge of the rules
// reads as the same piece with its carriage returns taken out.
TEST(Utf8Test, ReadsPastDroppedBytesAsIfTheyWereNotThere) {
  const std::string alphabet = "a\r\x80\x8F\x90\x9F\xA0\xBF\xC1\xC2\xE0\xED\xF0\xF4\xF5";
  for (size_t length = 0; length <= 5; ++length) {
    std::vector<size_t> digits(length, 0);
    for (bool more = true; more;) {
      std::string piece;
      std::string without;
      for (size_t digit : digits) {
        piece += alphabet[digit];
        if (alphabet[digit] != '\r') {
          without += alphabet[digit];
        }
      }
      for (PieceEnd end : {PieceEnd::text_end, PieceEnd::cut}) {
        ASSERT_EQ(read_as_utf8_passing_over(piece, '\r', end), model_read_as_utf8(without, end))
            << testing::PrintToString(piece) << (end == PieceEnd::cut ? " cut" : "");
      }
      more = false;
      for (size_t i = 0; i < length && !more; ++i) {
        digits[i] = (digits[i] + 1) % alphabet.size();
        more = digits[i] != 0;
      }
    }
  }
}

// What --check asks of a line of a file read as code page 437.
TEST(Utf8Test, TellsLinesThatLookLikeUtf8) {
  const std::pair<std::string_view, bool> cases[] = {
      {"caf\xC3\xA9\n", true},       {"plain\n", false},
      {"caf\x82\n", false},          {"\xC3\xB4 \xCD\xB8", true},  // ├┤ and ═╕ pair up
      {"caf\xC3\xA9 \x82\n", false}, {"caf\xC3", false},
  };
  for (const auto& [line, looks] : cases) {
    EXPECT_EQ(read_as_utf8_passing_over(line, '\r', PieceEnd::text_end) == Utf8Reading::multibyte,
              looks)
        << testing::PrintToString(std::string(line));
  }
}

// Each length's first and last character: a wrong shift or mask shows at
// the edges, and decoding gives back the character only when it is right.
TEST(Utf8Test, EncodesEachCharacterAsItIsDecoded) {
  const struct {
    char32_t code;
    size_t length;
  } cases[] = {{U'\0', 1},     {U'\x7F', 1},   {U'\x80', 2},    {U'\x7FF', 2},   {U'\x800', 3},
               {U'\x20AC', 3}, {U'\xFFFD', 3}, {U'\x10000', 4}, {U'\x1F600', 4}, {U'\x10FFFF', 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.code));
    std::string bytes;
    append_utf8(bytes, c.code);
    EXPECT_EQ(bytes.size(), c.length);
    EXPECT_EQ(decode_utf8(bytes), c.code);
  }
}

}  // namespace
}  // namespace quiplet
