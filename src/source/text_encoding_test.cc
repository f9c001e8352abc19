/*
 * Checks how a file's encoding is recognised from its head. Hand-written cases fix the verdicts,
 * the byte order marks' text_start and how many bytes were judged. A slow model of the decision is
 * then held against recognise_encoding and needs_wider_sample, on fragments set at each offset
 * around both sample edges and on random samples. Without a mark, the model reads the first
 * ENCODING_SAMPLE bytes and looks on to ENCODING_WIDER_SAMPLE only when that head gives no
 * evidence. It stops at a Ctrl-Z, drops carriage returns, and calls the text UTF-8 only when a
 * multibyte character reads well formed.
 */
#include "source/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf8.h"
#include "testing/platform/utf8_model.h"

namespace quiplet {
namespace {

struct Case {
  const char* name;
  std::string sample;
  TextEncoding encoding;
};

TEST(TextEncodingTest, RecognisesUtf8OnlyOnEvidence) {
  // One byte short of the sample, so that a byte appended to it lands exactly on the sample's last
  // place. In "cut by the end of the sample", the lone C3h there widens the look; the file then
  // ends inside the wider look, so the cut character counts against UTF-8 and the verdict is code
  // page 437.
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
  // A mark counts only at the very first byte, as the last case shows: a carriage return before it
  // is not dropped first.
  EXPECT_EQ(recognise_encoding("\xEF\xBB\xBFplain\n").text_start, 3u);
  EXPECT_EQ(recognise_encoding("\xFF\xFEp\0").text_start, 2u);
  EXPECT_EQ(recognise_encoding("\xFE\xFF\0p").text_start, 2u);
  EXPECT_EQ(recognise_encoding("caf\xC3\xA9\n").text_start, 0u);
  EXPECT_EQ(recognise_encoding("\r\xEF\xBB\xBF").text_start, 0u);
}

TEST(TextEncodingTest, SaysHowMuchOfTheFileItJudged) {
  const std::string ascii(ENCODING_SAMPLE, 'a');
  // Each pair is a sample and how many of its bytes were judged. An é wholly inside the head
  // settles the encoding there, so ENCODING_SAMPLE bytes are judged. One cut by the head's edge
  // asks for the wider look. A mark is judged on none.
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

// The decision as it was first written, plain and slow: the head scanned a
// byte at a time and the carriage returns dropped from a copy. The quick
// one must give the same verdict on every sample.
bool model_needs_wider_sample(std::string_view head) {
  // False for a short file or a UTF-16 mark, and for a Ctrl-Z in the head, since the text ends
  // there. True for an all-ASCII head.
  if (head.size() < ENCODING_SAMPLE || head.starts_with(UTF16_LE_MARK) ||
      head.starts_with(UTF16_BE_MARK)) {
    return false;
  }
  head = head.substr(0, ENCODING_SAMPLE);
  if (head.find(END_OF_TEXT) != std::string_view::npos) {
    return false;
  }
  size_t high = 0;
  while (high < head.size() && static_cast<uint8_t>(head[high]) < 0x80) {
    ++high;
  }
  if (high == head.size()) {
    return true;
  }
  // The tail from the first high byte, with carriage returns dropped. It widens the look only when
  // it is shorter than the longest character and reads as ascii with a cut end, so that it can be
  // no more than one character cut by the edge.
  std::string cut;
  for (char c : head.substr(high)) {
    if (c != CARRIAGE_RETURN) {
      cut += c;
    }
  }
  return cut.size() < UTF8_MAX_BYTES &&
         model_read_as_utf8(cut, PieceEnd::cut) == Utf8Reading::ascii;
}

EncodingVerdict model_recognise_encoding(std::string_view sample) {
  if (sample.starts_with(BYTE_ORDER_MARK)) {
    return EncodingVerdict{TextEncoding::utf8, BYTE_ORDER_MARK.size()};
  }
  if (sample.starts_with(UTF16_LE_MARK)) {
    return EncodingVerdict{TextEncoding::utf16_le, UTF16_LE_MARK.size()};
  }
  if (sample.starts_with(UTF16_BE_MARK)) {
    return EncodingVerdict{TextEncoding::utf16_be, UTF16_BE_MARK.size()};
  }
  // Marks are settled above and return judged as 0.
  const size_t looked_at =
      model_needs_wider_sample(sample) ? ENCODING_WIDER_SAMPLE : ENCODING_SAMPLE;
  // A file shorter than the look has its real end inside it, so a character cut there is broken.
  // One cut by the look's edge may go on past it and is not held against UTF-8.
  PieceEnd end = sample.size() < looked_at ? PieceEnd::text_end : PieceEnd::cut;
  sample = sample.substr(0, looked_at);
  // Taken before the Ctrl-Z cut below: judged counts the bytes read, not the bytes of text.
  const size_t judged = sample.size();
  // A Ctrl-Z ends the text, so a character it cuts is broken, as in "cut by a Ctrl-Z".
  const size_t stop = sample.find(END_OF_TEXT);
  if (stop != std::string_view::npos) {
    sample = sample.substr(0, stop);
    end = PieceEnd::text_end;
  }
  std::string text;
  for (char c : sample) {
    if (c != CARRIAGE_RETURN) {
      text += c;
    }
  }
  const Utf8Reading reading = model_read_as_utf8(text, end);
  // Any reading but multibyte, an empty one included, gives code page 437.
  return EncodingVerdict{
      reading == Utf8Reading::multibyte ? TextEncoding::utf8 : TextEncoding::cp437, 0, judged};
}

/// Holds the decision against the model on one sample; `what` names it.
void expect_as_model(const std::string& sample, const std::string& what) {
  // All three fields are compared, with the widening decision as well, so that a verdict that is
  // right by chance cannot hide a wrong judged count.
  EXPECT_EQ(needs_wider_sample(sample), model_needs_wider_sample(sample)) << what;
  const EncodingVerdict got = recognise_encoding(sample);
  const EncodingVerdict want = model_recognise_encoding(sample);
  EXPECT_EQ(got.encoding, want.encoding) << what;
  EXPECT_EQ(got.text_start, want.text_start) << what;
  EXPECT_EQ(got.judged, want.judged) << what;
}

TEST(TextEncodingTest, DecidesAsThePlainReadingAtEveryEdge) {
  // Byte runs that test each rule of a character, set where the edges of
  // the look fall: in a short file, and straddling the 16 KiB and 64 KiB
  // ends at each offset.
  const std::string fragments[] = {
      "\xC3\xA9",
      "\xE2\x80\x99",
      "\xF0\x9F\x98\x80",
      "\xC3\r\xA9",
      "\xF0\x9F\r\r\x98\x80",
      "\r\xC3\xA9",
      "\xC3\r\r\r\r\xA9",
      "\xE2\x80\r\x99",
      "\x82",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\x80\xAF",
      "\xE0\xA0\x80",
      "\xED\x9F\xBF",
      "\xED\xA0\x80",
      "\xEF\xBF\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xBF",
      "\xC3\xA9\x1A\x82",
      "\x82\x1A\xC3\xA9",
      "\xC3\x1A\xA9",
      "\xE2\x80",
      "\xC3 ",
      "\xC3\xC3\xA9",
      "\xC3\xA9\xC3\xA9",
  };
  for (const std::string& fragment : fragments) {
    // Lengths 0 and 5 put the fragment at the file's start and a little past it. The two calls
    // below let it meet the file's end, or be followed by a line feed.
    for (size_t length : {size_t{0}, size_t{5}}) {
      expect_as_model(std::string(length, 'a') + fragment, "short file");
      expect_as_model(std::string(length, 'a') + fragment + "\n", "short line");
    }
    for (size_t edge : {ENCODING_SAMPLE, ENCODING_WIDER_SAMPLE}) {
      // Back runs past the fragment's length, so the fragment sits astride the edge at every split
      // and also wholly before it.
      for (size_t back = 0; back <= fragment.size() + 1; ++back) {
        const std::string sample = std::string(edge - back, 'a') + fragment + "b\r\nc\xC3\xA9\n";
        expect_as_model(sample, std::to_string(edge) + " - " + std::to_string(back));
        // Cut at the edge, the file ends exactly where the look does.
        expect_as_model(sample.substr(0, edge), std::to_string(edge) + " exactly");
        // Each mark shifts the fragment by two or three bytes and takes the mark path, which never
        // widens the look.
        expect_as_model("\xEF\xBB\xBF" + sample, "byte order mark");
        expect_as_model("\xFF\xFE" + sample, "UTF-16 LE mark");
        expect_as_model("\xFE\xFF" + sample, "UTF-16 BE mark");
      }
    }
  }
}

TEST(TextEncodingTest, DecidesAsThePlainReadingOnRandomSamples) {
  // Mostly ASCII with a few runs of high bytes, carriage returns and
  // Ctrl-Zs, dropped mostly around the edges of the look.
  std::mt19937 random(20261217);
  const auto below = [&random](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  const uint8_t highs[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xA9, 0xBF, 0xC0, 0xC1, 0xC2,
                           0xC3, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const size_t edges[] = {ENCODING_SAMPLE, ENCODING_WIDER_SAMPLE};
  for (int round = 0; round < 1500; ++round) {
    // A short file, or one within 8 bytes of either edge, or one past the wider look.
    const size_t sizes[] = {below(40), ENCODING_SAMPLE - 8 + below(16),
                            ENCODING_WIDER_SAMPLE - 8 + below(16), ENCODING_WIDER_SAMPLE + 100};
    std::string sample(sizes[below(4)], 'a');
    // A line break every 1 to 80 bytes, a quarter of them carriage returns.
    for (size_t i = 0; i < sample.size(); i += 1 + below(80)) {
      sample[i] = below(4) == 0 ? CARRIAGE_RETURN : '\n';
    }
    const size_t runs = below(4);
    for (size_t run = 0; run < runs && !sample.empty(); ++run) {
      // One run in three falls anywhere; the rest fall within 6 bytes of an edge.
      size_t at = below(3) == 0 ? below(sample.size()) : edges[below(2)] - 6 + below(12);
      for (size_t n = 1 + below(6); n > 0 && at < sample.size(); --n, ++at) {
        const size_t pick = below(10);
        // Of each run's bytes, a tenth are carriage returns, a tenth are 'x', and the rest are
        // high bytes. The high bytes take in the bounds of each lead's second-byte range.
        sample[at] = pick == 0   ? CARRIAGE_RETURN
                     : pick == 1 ? 'x'
                                 : static_cast<char>(highs[below(std::size(highs))]);
      }
    }
    if (below(8) == 0 && !sample.empty()) {
      sample[below(sample.size())] = END_OF_TEXT;
    }
    expect_as_model(sample, "round " + std::to_string(round));
    // The first failing round is enough, and the rest would only repeat it.
    if (HasFailure()) {
      break;
    }
  }
}

TEST(TextEncodingTest, NamesEachEncoding) {
  // The names each encoding is given, one per value of TextEncoding.
  EXPECT_STREQ(encoding_name(TextEncoding::cp437), "code page 437");
  EXPECT_STREQ(encoding_name(TextEncoding::utf8), "UTF-8");
  EXPECT_STREQ(encoding_name(TextEncoding::utf16_le), "UTF-16 LE");
  EXPECT_STREQ(encoding_name(TextEncoding::utf16_be), "UTF-16 BE");
}

}  // namespace
}  // namespace quiplet
