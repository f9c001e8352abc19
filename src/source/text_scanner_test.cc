#include "source/text_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "source/chunk_tally.h"
#include "source/line_reads.h"
#include "source/tagline_file.h"
#include "testing/platform/memory_file_system.h"
#include "testing/source/reference_text.h"

namespace quiplet {
namespace {

const std::string CTRL_Z = "\x1A";

// The scanner's own block, read a little at a time at first, as in a run.
constexpr size_t OWN_BLOCK = BLOCK_SIZE;

TaglineFile file_of(MemoryFileSystem& files, const std::string& bytes, size_t block_size,
                    TallyKernel kernel) {
  files.add_file("t", bytes);
  return TaglineFile{files.open_input("t"), 0, TextScanner(block_size, kernel)};
}

std::string c_string(const LineBuffer& line) {
  return std::string(line.data(), std::find(line.begin(), line.end(), '\0'));
}

/// Every operation of the scanner against the model, on one text.
void expect_agreement(const std::string& raw, size_t block_size, TallyKernel kernel) {
  SCOPED_TRACE(testing::Message() << "block size " << block_size << ", text "
                                  << testing::PrintToString(raw));
  ReferenceText model(raw);
  std::vector<std::string> reads = model.all_reads();
  MemoryFileSystem files;
  TaglineFile file = file_of(files, raw, block_size, kernel);

  ASSERT_EQ(count_lines(file), model.count());

  // count_lines leaves the file at its start: the reads follow from there.
  std::vector<std::string> scanned;
  LineBuffer line{};
  while (size_t length = take_line_read(file, line)) {
    scanned.emplace_back(line.data(), length);
  }
  ASSERT_EQ(scanned, reads);

  for (uint64_t skip = 0; skip <= reads.size() + 1; ++skip) {
    restart_text(file);
    SkippedReads skipped = skip_line_reads(file, skip);
    EXPECT_EQ(skipped.reads, std::min<uint64_t>(skip, reads.size())) << "skip " << skip;
    bool tail = !reads.empty() && reads.back().back() != '\n' && reads.back().size() < 79;
    EXPECT_EQ(skipped.ended_partial, skip >= reads.size() && tail) << "skip " << skip;
    LineBuffer next{};
    size_t length = take_line_read(file, next);
    std::string expected = skip < reads.size() ? reads[skip] : "";
    EXPECT_EQ(std::string(next.data(), length), expected) << "read after skipping " << skip;
  }

  for (uint32_t pick = 1; pick <= reads.size() + 2; ++pick) {
    EXPECT_EQ(c_string(line_read_at(file, pick)), model.buffer_after(pick)) << "pick " << pick;
  }

  uint16_t count = model.count();
  for (uint16_t line_count : {uint16_t{0}, uint16_t{1}, count, uint16_t(reads.size() + 2)}) {
    DrawablePicks picks = find_drawable_picks(file, line_count);
    EXPECT_EQ(picks.any(), model.drawable(line_count)) << "line count " << line_count;
    for (uint16_t pick = 1; pick <= line_count; ++pick) {
      // The buffer holds the line read and its last character, dropped when drawn.
      EXPECT_EQ(picks.drawable(pick), model.buffer_after(pick).size() <= TAGLINE_LIMIT + 1)
          << "pick " << pick << " of " << line_count;
    }
  }
}

const std::vector<size_t> BLOCK_SIZES = {1, 2, 3, 7, 64, 79, 80, OWN_BLOCK};

/// Runs a test once with each tally kernel, so that the portable and SSE2
/// paths are checked on a machine that would pick a wider one.
class TextScannerTest : public testing::TestWithParam<TallyKernel> {
 protected:
  void SetUp() override {
    if (!tally_kernel_available(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the kernel";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, TextScannerTest,
                         testing::Values(TallyKernel::portable, TallyKernel::sse2,
                                         TallyKernel::avx2),
                         [](const testing::TestParamInfo<TallyKernel>& info) {
                           return std::string(tally_kernel_name(info.param));
                         });

TEST_P(TextScannerTest, AgreesWithTheModelOnTrickyTexts) {
  const std::string a78(78, 'a');
  const std::string a79(79, 'a');
  const std::string texts[] = {
      "",
      "\r",
      "\r\r\r",
      "\x1A",
      CTRL_Z + "abc\n",
      "one\ntwo\n",
      "one\ntwo",
      "\n",
      "\n\n\n",
      "one\r\ntwo\r\n",
      "o\rne\r\r\ntwo\r",
      a78 + "\r" + "b\n",  // the CR must not count towards the 79
      a78 + "\r\n",        // CR LF right at the boundary
      a79 + "\r\n",
      a78 + "\n",
      a79 + "\n",
      a79 + "a\n",       // 80
      a79 + a79 + "\n",  // 158
      a79 + a79,         // 158, no line feed
      a79,
      a78,
      a79 + "tail",
      "a\nb\n" + CTRL_Z + "c\n",
      "abc" + CTRL_Z + "def\n",  // Ctrl-Z in the middle of a line
      "abcdef\x1A",              // at a boundary of 7-byte blocks
      "abcdefg" + CTRL_Z + "h\n",
      "abcdef\n\x1A\n",
      std::string("ab\0cd\n", 6),
      std::string("\0\n\0", 3),
      a78 + std::string(1, '\0') + a79 + "\n",
      "a\n" + std::string(20, '\r') + "b\n",  // whole blocks of nothing but CR
      std::string(20, '\r') + "\x1A" + "b\n",
  };
  for (const std::string& text : texts) {
    for (size_t block_size : BLOCK_SIZES) {
      expect_agreement(text, block_size, GetParam());
    }
  }
}

/// `before` characters, then `mark`, then characters up to `total` bytes
/// broken by a line feed every `line` bytes (0: none).
std::string text_with(size_t before, const std::string& mark, size_t total, size_t line) {
  std::string text(before, 'a');
  text += mark;
  while (text.size() < total) {
    text += line > 0 && text.size() % line == 0 ? '\n' : 'b';
  }
  return text;
}

// The chunks' masks meet the rules at the edges: where a chunk or block
// ends, where the 79th character falls, where a carriage return shifts it.
TEST_P(TextScannerTest, AgreesWithTheModelAcrossChunkBoundaries) {
  const std::string marks[] = {
      "\n",          "\r",     "\r\n", CTRL_Z,        std::string(1, '\0'),
      "\n\n",        "\r\r\r", "\n\r", CTRL_Z + "\n", std::string(64, '\r'),
      "\r" + CTRL_Z,
  };
  const size_t offsets[] = {0, 1, 62, 63, 64, 65, 77, 78, 79, 80, 127, 128, 141, 142, 157, 158};
  for (const std::string& mark : marks) {
    for (size_t before : offsets) {
      // One line throughout, lines shorter than a chunk, and lines longer.
      for (size_t line : {0, 50, 79, 97}) {
        for (size_t block_size : {64, 65, 200}) {
          expect_agreement(text_with(before, mark, 240, line), block_size, GetParam());
          if (HasFailure()) {
            return;
          }
        }
      }
    }
  }
}

struct Alphabet {
  const char* name;
  std::vector<double> weights;  // of 'a', LF, CR, Ctrl-Z, NUL
};

/// Random texts of `max_length` bytes at most, checked with block sizes
/// from `blocks`, and now and then with the usual block.
void expect_agreement_on_random_texts(const Alphabet& alphabet, size_t max_length,
                                      std::uniform_int_distribution<size_t> blocks, int texts,
                                      uint32_t seed, TallyKernel kernel) {
  SCOPED_TRACE(alphabet.name);
  std::mt19937 random(seed);
  std::discrete_distribution<int> pick_char(alphabet.weights.begin(), alphabet.weights.end());
  const char letters[] = {'a', '\n', '\r', '\x1A', '\0'};
  std::uniform_int_distribution<size_t> length(0, max_length);
  for (int i = 0; i < texts; ++i) {
    std::string text;
    size_t size = length(random);
    for (size_t j = 0; j < size; ++j) {
      text += letters[pick_char(random)];
    }
    expect_agreement(text, i % 8 == 0 ? OWN_BLOCK : blocks(random), kernel);
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

TEST_P(TextScannerTest, AgreesWithTheModelOnRandomTexts) {
  // Mostly plain characters, so that lines reach and pass 79 characters.
  expect_agreement_on_random_texts({"mixed", {88, 5, 3, 1, 3}}, 260,
                                   std::uniform_int_distribution<size_t>(1, 9), 2000, 20240611,
                                   GetParam());
}

TEST_P(TextScannerTest, AgreesWithTheModelOnRandomTextsOfManyChunks) {
  const Alphabet alphabets[] = {
      {"carriage returns everywhere", {50, 6, 40, 0.3, 1}},
      {"long lines", {97, 1, 2, 0.05, 0}},
      {"short lines", {80, 20, 0, 0.05, 0}},
      {"CR LF lines", {90, 5, 5, 0.05, 0}},
  };
  uint32_t seed = 7;
  for (const Alphabet& alphabet : alphabets) {
    expect_agreement_on_random_texts(alphabet, 900, std::uniform_int_distribution<size_t>(64, 300),
                                     150, ++seed, GetParam());
  }
}

/// `count` copies of `piece`.
std::string repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

const std::string E_ACUTE = "\xC3\xA9";         // é, 82h
const std::string LIGHT_LINE = "\xE2\x94\x80";  // ─, C4h
const std::string FACE = "\xF0\x9F\x98\x80";    // no such glyph: '?'
const std::string QUOTE = "\xE2\x80\x99";       // ’, '

/// Valid UTF-8 a little longer than the sample the encoding is judged on,
/// so that whatever follows it is read as UTF-8, well formed or not.
std::string utf8_head() {
  return repeated(repeated(E_ACUTE, 150) + "\n", ENCODING_SAMPLE / 301 + 1);
}

// In a UTF-8 file a character of two to four bytes counts once towards the
// 79 and becomes one byte, wherever the blocks and chunks cut it.
TEST_P(TextScannerTest, AgreesWithTheModelOnUtf8Texts) {
  const std::string texts[] = {
      E_ACUTE + "\n",
      "caf" + E_ACUTE + "\r\nna" + E_ACUTE + "ve\n",
      repeated(E_ACUTE, 78) + "\n",
      repeated(E_ACUTE, 79) + "\n",
      repeated(E_ACUTE, 80) + "\n",
      repeated(LIGHT_LINE, 79) + "x\n",
      repeated(FACE, 100) + "\n",
      repeated(E_ACUTE + QUOTE + FACE + "a", 30),
      E_ACUTE + "\xC3\r\xA9\n",  // a carriage return inside a character
      E_ACUTE + std::string("\0", 1) + E_ACUTE + "\n",
      "\xEF\xBB\xBF"
      "plain\n",  // a byte order mark
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\r\n\x1A",
      "\xEF\xBB\xBF" + std::string(78, 'a') + "\n",
      repeated(E_ACUTE, 79),
      repeated(E_ACUTE, 78),
  };
  for (const std::string& text : texts) {
    ASSERT_EQ(ReferenceText(text).encoding(), TextEncoding::utf8) << testing::PrintToString(text);
    for (size_t block_size : BLOCK_SIZES) {
      expect_agreement(text, block_size, GetParam());
    }
  }
}

// Past the sample, bytes that are not well-formed UTF-8 still make
// characters: the scanner and the model must read them the same way.
TEST_P(TextScannerTest, AgreesWithTheModelOnMalformedUtf8AfterTheSample) {
  const std::string tails[] = {
      "\n\x80\x80"
      "b\n",                           // continuation bytes after a line feed
      "a\x80\n",                       // after an ASCII character
      E_ACUTE + "\xA9\xA9\xA9\xA9\n",  // too many after a lead byte
      "\xC3\x1A\xA9\n",                // a Ctrl-Z inside a character
      "\xC3"
      "a\xE2\x94\n",  // cut characters
      repeated(E_ACUTE, 78) + "\xC3\x80\x80\x80\x80\x80\x80\n",
      "\xC3",
  };
  const std::string head = utf8_head();
  for (const std::string& tail : tails) {
    ASSERT_EQ(ReferenceText(head + tail).encoding(), TextEncoding::utf8);
    // The own block takes the sample as the first read of the text.
    for (size_t block_size : {size_t{7}, size_t{64}, size_t{80}, size_t{301}, OWN_BLOCK}) {
      expect_agreement(head + tail, block_size, GetParam());
    }
  }
}

TEST_P(TextScannerTest, AgreesWithTheModelOnRandomUtf8Texts) {
  // Besides stray and cut bytes, the lead bytes whose second byte has a
  // narrower range, followed by one outside it, and bytes that lead nothing.
  const std::string pieces[] = {
      "a",        "\n",       "\r",          E_ACUTE,    LIGHT_LINE,
      FACE,       QUOTE,      "\x80",        "\xC3",     std::string("\0", 1),
      "\x1A",     "\xE0\x80", "\xED\xA0",    "\xF0\x8F", "\xF4\x90",
      "\xC0\x80", "\xF5",     "\xF0\x9F\x98"};
  std::discrete_distribution<size_t> pick_piece(
      {40, 4, 3, 20, 10, 5, 5, 2, 2, 1, 0.1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1});
  std::uniform_int_distribution<size_t> length(0, 300);
  std::uniform_int_distribution<size_t> blocks(1, 9);
  std::uniform_int_distribution<size_t> large_blocks(64, 300);
  const std::string head = utf8_head();
  std::mt19937 random(1212);
  for (int i = 0; i < 300; ++i) {
    std::string tail;
    for (size_t n = length(random); n > 0; --n) {
      tail += pieces[pick_piece(random)];
    }
    // Most texts are judged whole: with a stray byte they read as code page
    // 437, which must agree too. Now and then one comes after the head.
    if (i % 10 == 0) {
      expect_agreement(head + tail, large_blocks(random), GetParam());
    } else {
      expect_agreement(E_ACUTE + tail, i % 8 == 0 ? OWN_BLOCK : blocks(random), GetParam());
    }
    if (HasFailure()) {
      return;
    }
  }
}

// Long UTF-8 texts, marked so that stray bytes do not change how they are
// read: the kernels count most chunks from their masks and must hand the
// chunks whose bytes are not all well formed, and the characters that run
// across a chunk's end, to the byte-at-a-time path without a slip.
TEST_P(TextScannerTest, AgreesWithTheModelOnLongUtf8TextsWithStrayBytes) {
  // Whole sequences whose second byte lies outside its lead's range look
  // right to a count of continuation bytes alone.
  const std::string pieces[] = {"a",
                                "\n",
                                "\r",
                                E_ACUTE,
                                LIGHT_LINE,
                                FACE,
                                QUOTE,
                                "\x80",
                                "\xC3",
                                "\xE0\xA4\x85",
                                "\xF4\x8F\xBF\xBF",
                                "\xE0\x80\x80",
                                "\xED\xA0\x80",
                                "\xF0\x8F\xBF\xBF",
                                "\xF4\x90\x80\x80",
                                "\xC0\x80",
                                "\xF5\x80",
                                "\xF0\x9F\x98"};
  std::discrete_distribution<size_t> pick_piece(
      {60, 3, 3, 20, 10, 5, 5, 0.3, 0.3, 2, 1, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
  std::uniform_int_distribution<size_t> length(100, 1500);
  std::uniform_int_distribution<size_t> blocks(64, 700);
  std::mt19937 random(2626);
  for (int i = 0; i < 60; ++i) {
    std::string text = "\xEF\xBB\xBF";
    for (size_t n = length(random); n > 0; --n) {
      text += pieces[pick_piece(random)];
    }
    expect_agreement(text, i % 4 == 0 ? OWN_BLOCK : blocks(random), GetParam());
    if (HasFailure()) {
      return;
    }
  }
}

// Every byte above 7Fh, followed by one to three continuation bytes, at
// many places in a chunk: the kernels sort lead bytes by their top bits and
// must send each one whose sequence is not well formed that way (C0h, C1h,
// E0h and EDh with the wrong second byte, F0h to F4h cut short, F5h and up)
// to the byte-at-a-time path.
TEST_P(TextScannerTest, AgreesWithTheModelOnEveryHighByteAtPlacesInAChunk) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    for (size_t following = 1; following <= 3; ++following) {
      for (size_t place = 0; place < 64; place += 5) {
        std::string text = "\xEF\xBB\xBF" + std::string(place, 'a');
        text += static_cast<char>(byte);
        text += std::string(following, '\x80') + std::string(330, 'b') + "\n";
        expect_agreement(text, OWN_BLOCK, GetParam());
        if (HasFailure()) {
          ADD_FAILURE() << "byte " << byte << " with " << following << " after it, at " << place;
          return;
        }
      }
    }
  }
}

/// `size` bytes of well-formed UTF-8 words parted by `separator`, with no
/// line feed and no byte a quick tally would refuse, cut at a character's
/// end.
std::string clean_utf8(size_t size, const std::string& separator) {
  const std::string words[] = {"caf" + E_ACUTE, "na" + QUOTE + "ve", "tr" + LIGHT_LINE + "s",
                               "d" + E_ACUTE + "j" + E_ACUTE, "plain"};
  std::string text;
  for (size_t word = 0;; ++word) {
    const std::string next = words[word % std::size(words)] + separator;
    if (text.size() + next.size() > size) {
      return text + std::string(size - text.size(), 'x');
    }
    text += next;
  }
}

// Long runs of clean text are counted many chunks at a time from vector
// compares; a character or a stray byte that stands across the edge of such
// a run, or right after one, must still be counted as the decoder reads it.
// The pieces go at every offset around the end of the first chunk and of
// the first four and eight, in one long line padded to a multiple of
// 79 characters or one short of it, so that a character counted too few or
// too many changes the count.
TEST_P(TextScannerTest, AgreesWithTheModelAtTheEdgesOfCleanRuns) {
  const std::string pieces[] = {E_ACUTE,        QUOTE,          FACE,           "\x80",
                                "\xC3",         "\xE2\x80",     "\xE0\xA4\x85", "\xE0\x80\x80",
                                "\xF0\x9F\x98", "\xC3\r\xA9",   "\xC0\x80",     "\xED\xA0\x80",
                                "\xF5\x80",     QUOTE + "\x80", "\xC3" + CTRL_Z};
  const std::string mark = "\xEF\xBB\xBF";
  std::vector<size_t> offsets;
  for (size_t edge : {64, 256, 512}) {
    for (size_t at = edge - 8; at <= edge + 8; ++at) {
      offsets.push_back(at);
    }
  }
  // Without carriage returns, and with them counted from the start.
  for (const std::string separator : {" ", "\r"}) {
    for (const std::string& piece : pieces) {
      for (size_t at : offsets) {
        const std::string line =
            mark + clean_utf8(at, separator) + piece + clean_utf8(600, separator);
        size_t characters = 0;
        for (const std::string& read : ReferenceText(line).all_reads()) {
          characters += read.size();
        }
        for (size_t short_of : {0, 1}) {
          const size_t pad =
              (2 * LINE_READ_LIMIT - short_of - characters % LINE_READ_LIMIT) % LINE_READ_LIMIT;
          expect_agreement(line + std::string(pad, 'x') + "\n", OWN_BLOCK, GetParam());
          if (HasFailure()) {
            ADD_FAILURE() << testing::PrintToString(piece) << " at " << at;
            return;
          }
        }
      }
    }
  }
}

/// The line reads of a file, as the draw takes them.
std::vector<std::string> reads_of(const std::string& raw, size_t block_size, TallyKernel kernel) {
  MemoryFileSystem files;
  TaglineFile file = file_of(files, raw, block_size, kernel);
  restart_text(file);
  std::vector<std::string> reads;
  LineBuffer line{};
  while (size_t length = take_line_read(file, line)) {
    reads.emplace_back(line.data(), length);
  }
  return reads;
}

// Written out by hand rather than by the model: what a person sees.
TEST_P(TextScannerTest, ShowsEachStrayByteOfAUtf8FileAsOneQuestionMark) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"X\x82Y\n", {"X?Y\n"}},
      {"Caf\x82 au lait\r\n", {"Caf? au lait\n"}},
      {"1\xAB cup \xB3 old\n", {"1? cup ? old\n"}},
      {"\xE2\x82"
       "A\n\xE0\x80\x80\n",
       {"?A\n", "???\n"}},
      {repeated("a", 78) + "\xE2\x82"
                           "b\n",
       {repeated("a", 78) + "?", "b\n"}},
      {repeated("a", 78) + "\xC3\xA9\xA9\n", {repeated("a", 78) + "\x82", "?\n"}},
  };
  for (const auto& [text, reads] : cases) {
    for (size_t block_size : {size_t{1}, size_t{3}, size_t{64}, OWN_BLOCK}) {
      EXPECT_EQ(reads_of(mark + text, block_size, GetParam()), reads)
          << testing::PrintToString(text) << ", block size " << block_size;
      expect_agreement(mark + text, block_size, GetParam());
    }
  }
}

/// `text` (ASCII and Latin-1 only) as UTF-16 with its byte order mark.
std::string utf16(const std::string& text, TextEncoding encoding) {
  std::string bytes = encoding == TextEncoding::utf16_le ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : text) {
    char units[2] = {c, '\0'};
    if (encoding == TextEncoding::utf16_be) {
      std::swap(units[0], units[1]);
    }
    bytes.append(units, 2);
  }
  return bytes;
}

// As PowerShell and Notepad save them: the byte order mark, then two bytes
// for each character.
TEST_P(TextScannerTest, ReadsUtf16FilesWithAByteOrderMark) {
  for (TextEncoding encoding : {TextEncoding::utf16_le, TextEncoding::utf16_be}) {
    SCOPED_TRACE(encoding_name(encoding));
    const std::string text = utf16("one\r\ncaf\xE9\r\n" + repeated("x", 80) + "\n", encoding);
    EXPECT_EQ(reads_of(text, OWN_BLOCK, GetParam()),
              (std::vector<std::string>{"one\n", "caf\x82\n", repeated("x", 79), "x\n"}));
    for (size_t block_size : BLOCK_SIZES) {
      expect_agreement(text, block_size, GetParam());
    }
  }
  // č is 0D 01 in UTF-16 LE: its 0Dh is no carriage return.
  const std::string c_caron = std::string("\xFF\xFEo\0\x0D\x01\n\0", 8);
  EXPECT_EQ(reads_of(c_caron, 3, GetParam()), std::vector<std::string>{"o?\n"});
}

TEST_P(TextScannerTest, AgreesWithTheModelOnRandomUtf16Texts) {
  // Code units, low byte first: ASCII, CR, LF, NUL, Ctrl-Z, é, č, ─, the
  // halves of a surrogate pair, and a unit whose high byte is 0Ah.
  const char* const units[] = {"a\0",      "\r\0",     "\n\0",     "\0\0",     "\x1A\0",  "\xE9\0",
                               "\x0D\x01", "\x00\x25", "\x3D\xD8", "\x00\xDE", "\x0A\x01"};
  std::discrete_distribution<size_t> pick_unit({40, 3, 5, 1, 0.2, 8, 4, 4, 3, 3, 2});
  std::uniform_int_distribution<size_t> length(0, 200);
  std::uniform_int_distribution<size_t> blocks(1, 9);
  std::mt19937 random(1616);
  for (int i = 0; i < 150; ++i) {
    const bool little = i % 2 == 0;
    std::string text = little ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t n = length(random); n > 0; --n) {
      const char* unit = units[pick_unit(random)];
      text += little ? std::string{unit[0], unit[1]} : std::string{unit[1], unit[0]};
    }
    if (i % 7 == 0) {
      text += 'z';  // an odd last byte
    }
    ASSERT_EQ(ReferenceText(text).encoding(),
              little ? TextEncoding::utf16_le : TextEncoding::utf16_be);
    expect_agreement(text, i % 8 == 0 ? OWN_BLOCK : blocks(random), GetParam());
    if (HasFailure()) {
      return;
    }
  }
}

// A head of plain ASCII longer than the first look leaves the decision to
// the bytes after it, up to 64 KiB.
TEST_P(TextScannerTest, LooksPastAnAsciiHeadForUtf8) {
  const std::string ascii = repeated(repeated("a", 70) + "\n", 300);  // 21,300 bytes
  ASSERT_GT(ascii.size(), ENCODING_SAMPLE);
  const std::string text = ascii + "caf\xC3\xA9\n";
  for (size_t block_size : {size_t{301}, OWN_BLOCK}) {
    EXPECT_EQ(reads_of(text, block_size, GetParam()).back(), "caf\x82\n");
    expect_agreement(text, block_size, GetParam());
  }
  const std::string far = repeated(ascii, 4) + "caf\xC3\xA9\n";  // past 64 KiB
  EXPECT_EQ(reads_of(far, OWN_BLOCK, GetParam()).back(), "caf\xC3\xA9\n");
}

// Many blocks and the count's ceiling: the tally must stop exactly at the
// 65,536th read, and a skip land exactly on the read it was asked for.
TEST_P(TextScannerTest, AgreesWithTheModelOnALargeText) {
  std::mt19937 random(99);
  std::uniform_int_distribution<size_t> line_length(0, 100);
  std::uniform_int_distribution<size_t> carriage_return(0, 150);
  std::string text;
  for (int line = 0; line < 75'000; ++line) {
    std::string characters(line_length(random), 'x');
    // One CR in every line: somewhere inside it, or (often) in front of its LF.
    size_t at = carriage_return(random);
    characters.insert(std::min(at, characters.size()), 1, '\r');
    text += characters + '\n';
  }
  ReferenceText model(text);
  std::vector<std::string> reads = model.all_reads();
  ASSERT_GT(reads.size(), 65536u);
  MemoryFileSystem files;
  TaglineFile file = file_of(files, text, OWN_BLOCK, GetParam());
  EXPECT_EQ(count_lines(file), 65535);
  for (uint64_t skip : {uint64_t{32766}, uint64_t{65535}, uint64_t{reads.size() - 1}}) {
    restart_text(file);
    EXPECT_EQ(skip_line_reads(file, skip).reads, skip);
    LineBuffer line{};
    size_t length = take_line_read(file, line);
    EXPECT_EQ(std::string(line.data(), length), reads[skip]) << "read after skipping " << skip;
  }
  restart_text(file);
  EXPECT_EQ(skip_line_reads(file, UINT64_MAX).reads, reads.size());
}

}  // namespace
}  // namespace quiplet
