#include "source/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognise_encoding(c.sample).encoding, c.encoding) << c.name;
  }
}

TEST(TextEncodingTest, TheByteOrderMarkIsNotText) {
  EXPECT_EQ(recognise_encoding("\xEF\xBB\xBFplain\n").text_start, 3u);
  EXPECT_EQ(recognise_encoding("caf\xC3\xA9\n").text_start, 0u);
  EXPECT_EQ(recognise_encoding("\r\xEF\xBB\xBF").text_start, 0u);
}

}  // namespace
}  // namespace quiplet
