#include "source/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quiplet {
namespace {

struct Case {
  const char* name;
  std::string sample;
  TextEncoding encoding;
};

TEST(TextEncodingTest, RecognisesUtf8OnlyOnEvidence) {
  const std::string ascii_head(ENCODING_SAMPLE - 1, 'a');
  const Case cases[] = {
      {"empty", "", TextEncoding::cp437},
      {"ASCII", "one\r\ntwo\n", TextEncoding::cp437},
      {"CP437 accents", "caf\x82 cr\x8Ame br\x81l\x82\x65\r\n", TextEncoding::cp437},
      {"CP437 single lines", "\xC4\xC4\xB3\n", TextEncoding::cp437},
      {"CP437 double lines", "\xCD\xCD\xBA\n", TextEncoding::cp437},
      {"CP437 box", "\xDA\xC4\xC4\xBF\n\xC0\xC4\xC4\xD9\n", TextEncoding::cp437},
      {"UTF-8 accent", "caf\xC3\xA9\n", TextEncoding::utf8},
      {"UTF-8 quote", "it\xE2\x80\x99s\n", TextEncoding::utf8},
      {"UTF-8 with CR LF", "caf\xC3\xA9\r\n", TextEncoding::utf8},
      {"CR inside a character", "caf\xC3\r\xA9\n", TextEncoding::utf8},
      {"UTF-8, then a CP437 byte", "caf\xC3\xA9 caf\x82\n", TextEncoding::cp437},
      {"cut by the end of the file", "caf\xC3\xA9 \xC3", TextEncoding::cp437},
      {"cut by the end of the sample", ascii_head + "\xC3", TextEncoding::cp437},
      {"cut by the sample after UTF-8", "\xC3\xA9" + ascii_head.substr(2) + "\xE2",
       TextEncoding::utf8},
      {"UTF-8 after a Ctrl-Z", "plain\n\x1A\xC3\xA9\n", TextEncoding::cp437},
      {"CP437 after a Ctrl-Z", "caf\xC3\xA9\n\x1A\x82", TextEncoding::utf8},
      {"cut by a Ctrl-Z", "caf\xC3\xA9\xC3\x1A\xA9", TextEncoding::cp437},
      {"byte order mark, ASCII", "\xEF\xBB\xBFplain\n", TextEncoding::utf8},
      {"UTF-16 LE mark", std::string("\xFF\xFEp\0\n\0", 6), TextEncoding::utf16_le},
      {"UTF-16 BE mark", std::string("\xFE\xFF\0p\0\n", 6), TextEncoding::utf16_be},
      {"UTF-16 without a mark", std::string("p\0\n\0", 4), TextEncoding::cp437},
      // The look goes on past an ASCII head, up to 64 KiB in all.
      {"UTF-8 past an ASCII head", ascii_head + "\n" + "caf\xC3\xA9\n", TextEncoding::utf8},
      {"CP437 past an ASCII head", ascii_head + "\n" + "caf\x82\n", TextEncoding::cp437},
      {"UTF-8 past 64 KiB", std::string(ENCODING_WIDER_SAMPLE, 'a') + "\xC3\xA9",
       TextEncoding::cp437},
      {"UTF-8 cut by 64 KiB", std::string(ENCODING_WIDER_SAMPLE - 1, 'a') + "\xC3\xA9",
       TextEncoding::cp437},
      {"first accent cut by 16 KiB", ascii_head + "\xC3\xA9\n", TextEncoding::utf8},
      {"first quote cut by 16 KiB", ascii_head.substr(1) + "\xE2\x80\x99\n", TextEncoding::utf8},
      {"cut by 16 KiB and a carriage return", ascii_head.substr(1) + "\xE2\r\x80\x99\n",
       TextEncoding::utf8},
      {"CP437 byte at 16 KiB", ascii_head + "\xC3 \n", TextEncoding::cp437},
      {"UTF-8 just inside 64 KiB", std::string(ENCODING_WIDER_SAMPLE - 2, 'a') + "\xC3\xA9",
       TextEncoding::utf8},
      {"a Ctrl-Z in the ASCII head", ascii_head.substr(1) + "\x1A\n" + "caf\xC3\xA9\n",
       TextEncoding::cp437},
      {"UTF-8 in the head, CP437 past it", "\xC3\xA9" + ascii_head + "caf\x82\n",
       TextEncoding::utf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognise_encoding(c.sample).encoding, c.encoding) << c.name;
  }
}

TEST(TextEncodingTest, TheByteOrderMarkIsNotText) {
  EXPECT_EQ(recognise_encoding("\xEF\xBB\xBFplain\n").text_start, 3u);
  EXPECT_EQ(recognise_encoding("\xFF\xFEp\0").text_start, 2u);
  EXPECT_EQ(recognise_encoding("\xFE\xFF\0p").text_start, 2u);
  EXPECT_EQ(recognise_encoding("caf\xC3\xA9\n").text_start, 0u);
  EXPECT_EQ(recognise_encoding("\r\xEF\xBB\xBF").text_start, 0u);
}

TEST(TextEncodingTest, SaysHowMuchOfTheFileItJudged) {
  const std::string ascii(ENCODING_SAMPLE, 'a');
  const std::pair<std::string, size_t> cases[] = {
      {"short\n", 6},
      {ascii + std::string(ENCODING_WIDER_SAMPLE, 'b'), ENCODING_WIDER_SAMPLE},
      {ascii.substr(2) + "\xC3\xA9" + std::string(ENCODING_WIDER_SAMPLE, 'b'), ENCODING_SAMPLE},
      {ascii.substr(1) + "\xC3\xA9" + std::string(ENCODING_WIDER_SAMPLE, 'b'),
       ENCODING_WIDER_SAMPLE},
      {"\xC3\xA9" + ascii, ENCODING_SAMPLE},
      {"\xEF\xBB\xBF" + ascii, 0},
  };
  for (const auto& [sample, judged] : cases) {
    EXPECT_EQ(recognise_encoding(sample).judged, judged) << sample.substr(0, 8);
  }
}

TEST(TextEncodingTest, NamesEachEncoding) {
  EXPECT_STREQ(encoding_name(TextEncoding::cp437), "code page 437");
  EXPECT_STREQ(encoding_name(TextEncoding::utf8), "UTF-8");
  EXPECT_STREQ(encoding_name(TextEncoding::utf16_le), "UTF-16 LE");
  EXPECT_STREQ(encoding_name(TextEncoding::utf16_be), "UTF-16 BE");
}

}  // namespace
}  // namespace quiplet
