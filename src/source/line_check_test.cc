/*
 * Tests check_lines by running it over files held in memory. check_text stores a text in a
 * MemoryFileSystem, opens it as a tagline file, gives it a scanner that reads a chosen number of
 * bytes at a time, and turns each reported fault into a short string through described. Each
 * table-driven test compares those strings and the summary figures with expected ones. Every case
 * is repeated over several block sizes, and for UTF-16 over both byte orders, so that lines,
 * characters and runs cross the edges of reads. Heads of 32,770 or 33,000 short lines push later
 * text past the reach of picks.
 */
#include "source/line_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "testing/platform/memory_file_system.h"

namespace quiplet {
namespace {

// Gives each kind its enumerator's spelling, so the expected strings read like the enum. The "?"
// after the switch is reached only for a value outside the enumerators, since the switch has no
// default.
const char* kind_name(LineFaultKind kind) {
  switch (kind) {
    case LineFaultKind::beyond_reach:
      return "beyond_reach";
    case LineFaultKind::no_line_end:
      return "no_line_end";
    case LineFaultKind::too_long:
      return "too_long";
    case LineFaultKind::nul_cut:
      return "nul_cut";
    case LineFaultKind::split_tail:
      return "split_tail";
    case LineFaultKind::split_none:
      return "split_none";
    case LineFaultKind::split_pieces:
      return "split_pieces";
    case LineFaultKind::end_of_text:
      return "end_of_text";
    case LineFaultKind::after_end_of_text:
      return "after_end_of_text";
    case LineFaultKind::not_utf8:
      return "not_utf8";
    case LineFaultKind::not_utf16:
      return "not_utf16";
    case LineFaultKind::no_glyph:
      return "no_glyph";
    case LineFaultKind::control:
      return "control";
    case LineFaultKind::blank:
      return "blank";
  }
  return "?";
}

// Writes the code in uppercase hex with no prefix and no padding: 0x20AC gives "20AC" and a tab
// gives "9". Sixteen bytes hold the eight digits of any 32-bit value plus the NUL.
std::string hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
  return text;
}

/// A fault as "line kind" and the figures its kind speaks of, then "+N"
/// for the lines after it that it stands for.
std::string described(const LineFault& fault) {
  std::string text = std::to_string(fault.line) + " " + kind_name(fault.kind);
  if (fault.more > 0) {
    text =
        std::to_string(fault.line) + "+" + std::to_string(fault.more) + " " + kind_name(fault.kind);
  }
  // Each kind appends only the fields it speaks of, so an expected string such as "1 nul_cut at 4
  // shows 2" pins exactly those fields and no others.
  switch (fault.kind) {
    case LineFaultKind::too_long:
      return text + " " + std::to_string(fault.characters);
    case LineFaultKind::nul_cut:
      return text + " at " + std::to_string(fault.nul_at) + " shows " + std::to_string(fault.shown);
    case LineFaultKind::split_tail:
      return text + " " + std::to_string(fault.characters) + " shows " +
             std::to_string(fault.shown);
    case LineFaultKind::split_none:
    case LineFaultKind::split_pieces:
      // " unended" marks a line the text ends inside, as in "2 split_none 100 unended" for a last
      // line of 100 characters with no line end.
      return text + " " + std::to_string(fault.characters) + (fault.line_end ? "" : " unended");
    case LineFaultKind::after_end_of_text:
      return text + " of " + std::to_string(fault.end_of_text_line);
    case LineFaultKind::not_utf8:
    case LineFaultKind::no_glyph:
    case LineFaultKind::control:
      return text + " " + hex(fault.code) + " at " + std::to_string(fault.column);
    case LineFaultKind::not_utf16:
      return text + " at " + std::to_string(fault.column);
    case LineFaultKind::blank:
      return text + " " + std::to_string(fault.characters);
    // beyond_reach, no_line_end and end_of_text carry no figures beyond the line and its run.
    default:
      return text;
  }
}

/// The faults check_lines reports for `text`, described, and its summary.
struct Checked {
  // The described faults, in the order report received them.
  std::vector<std::string> faults;
  LineCheckSummary summary;
};

/// The lines that described faults stand for, runs included.
uint64_t lines_in(const std::vector<std::string>& faults) {
  // Each string counts one line, plus N when a '+' stands before the first space. A '+' found
  // elsewhere, or none at all (npos), adds nothing. stoull stops at the space after N, so "3+2
  // beyond_reach" counts 3 and "2 end_of_text" counts 1.
  uint64_t lines = 0;
  for (const std::string& fault : faults) {
    const size_t plus = fault.find('+');
    lines += 1 + (plus < fault.find(' ') ? std::stoull(fault.substr(plus + 1)) : 0);
  }
  return lines;
}

/// With `block_size`, the file is read that many bytes at a time, so that
/// lines, characters and runs cross the blocks' edges.
Checked check_text(const std::string& text, size_t block_size = BLOCK_SIZE) {
  // On a failed open, a test failure is recorded and an empty Checked is returned, so the case's
  // expectations are compared against no faults.
  MemoryFileSystem files;
  files.add_file("tags.txt", text);
  std::optional<TaglineFile> file = open_tagline_file(files, "tags.txt");
  Checked checked;
  if (!file) {
    ADD_FAILURE() << "no file";
    return checked;
  }
  // The scanner is set before check_lines runs, so every read of this file takes block_size bytes.
  file->scanner = TextScanner(block_size);
  // report always answers go_on, so the check never stops early and every fault is collected.
  checked.summary = check_lines(*file, [&](const LineFault& fault) {
    checked.faults.push_back(described(fault));
    return ReportNext::go_on;
  });
  return checked;
}

// lines and taglines are the summary's expected figures. encoding defaults to cp437, the one
// expected for every case here that starts with no byte order mark.
struct CheckCase {
  const char* name;
  std::string text;
  std::vector<std::string> faults;
  uint64_t lines;
  uint64_t taglines;
  TextEncoding encoding = TextEncoding::cp437;
};

// count copies of c; 'x' by default, which is plain ASCII and shows.
std::string chars(size_t count, char c = 'x') {
  return std::string(count, c);
}

// count copies of piece joined; count 0 gives an empty text.
std::string repeated(size_t count, const std::string& piece) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

// Two bytes that make one UTF-8 character. Cases built from it check that lengths count characters
// rather than bytes: 72 copies are 144 bytes, yet the line shows.
const std::string E_ACUTE = "\xC3\xA9";

TEST(CheckLinesTest, ReportsEachLineThatCannotShowWhole) {
  const CheckCase cases[] = {
      {"clean", "one\ntwo\n", {}, 2, 2},
      {"an empty line shows an empty box", "one\n\n  \r\ntwo\n", {"2 blank 0", "3 blank 2"}, 4, 4},
      {"empty", "", {}, 0, 0},
      {"72 shows, 73 and 78 do not",
       chars(72) + "\n" + chars(73) + "\n" + chars(78) + "\n",
       {"2 too_long 73", "3 too_long 78"},
       3,
       1},
      {"CR LF ends count no character",
       chars(72) + "\r\n" + chars(73) + "\r\n",
       {"2 too_long 73"},
       2,
       1},
      {"100 characters show their last 21",
       "a\n" + chars(100) + "\n",
       {"2 split_tail 100 shows 21"},
       2,
       2},
      {"79 characters leave an empty tail", chars(79) + "\n", {"1 split_tail 79 shows 0"}, 1, 1},
      {"a tail too long shows nothing", chars(79 + 76) + "\n", {"1 split_none 155"}, 1, 0},
      {"last line without line end", "a\nlast", {"2 no_line_end"}, 2, 1},
      {"a last line ending in byte FF", "a\nlast\xFF", {"2 no_line_end"}, 2, 1},
      {"a long last line without line end", "a\n" + chars(100), {"2 split_none 100 unended"}, 2, 1},
      {"79 without line end is counted, never shown", chars(79), {"1 too_long 79"}, 1, 0},
      {"a NUL cuts the line and one more",
       "abc" + std::string(1, '\0') + "def\n",
       {"1 nul_cut at 4 shows 2"},
       1,
       1},
      {"a NUL lets a long line's head show",
       "abcd" + std::string(1, '\0') + chars(95) + "\n",
       {"1 split_pieces 100"},
       1,
       2},
      {"a NUL in a line too long",
       chars(75) + std::string(1, '\0') + "\n",
       {"1 too_long 76"},
       1,
       0},
      {"Ctrl-Z at the end loses nothing", "a\r\n\x1A\x1A\x1A", {}, 2, 1},
      {"Ctrl-Z after the last line end", "a\n\x1A\r\n", {}, 2, 1},
      {"Ctrl-Z after a line without end", "a\nb\x1A", {"2 no_line_end"}, 2, 1},
      {"lines after a Ctrl-Z",
       "a\n\x1A\nb\n\r\nc",
       {"2 end_of_text", "3+2 after_end_of_text of 2"},
       5,
       1},
      {"padding after the Ctrl-Z is passed over",
       "a\n\x1A\r\n\x1A\r\n\r\nb\r\n\r\n",
       {"2 end_of_text", "5 after_end_of_text of 2"},
       6,
       1},
      {"what will not show as written, the first of a line",
       "\xEF\xBB\xBF"
       "a\tb\n"
       "X\x82Y\xE2\x82\xAC\n"
       "\xE2\x82\xAC\t\n"
       "\xE2\x82\n\n",
       {"1 control 9 at 2", "2 not_utf8 82 at 2", "3 no_glyph 20AC at 1", "4 not_utf8 E2 at 1",
        "5 blank 0"},
       5,
       5,
       TextEncoding::utf8},
      {"code page 437 bytes all have glyphs", "caf\x82 \xB3\xC4\xC4 \x7F\n", {}, 1, 1},
      {"a Ctrl-Z inside a line",
       "a\nb\x1A"
       "c\nd\n",
       {"2 end_of_text", "3 after_end_of_text of 2"},
       3,
       1},
      {"UTF-8 counts characters",
       repeated(72, E_ACUTE) + "\n" + repeated(73, E_ACUTE) + "\n",
       {"2 too_long 73"},
       2,
       1,
       TextEncoding::utf8},
      {"UTF-8 pieces count characters",
       repeated(100, E_ACUTE) + "\n",
       {"1 split_tail 100 shows 21"},
       1,
       1,
       TextEncoding::utf8},
      {"byte order mark", "\xEF\xBB\xBF" + chars(72) + "\n", {}, 1, 1, TextEncoding::utf8},
      {"spaces and a no-break space are blank, a letter among them is not",
       "\xEF\xBB\xBF  \xC2\xA0 \n x \n \xC2\xA0x\n",
       {"1 blank 4"},
       3,
       3,
       TextEncoding::utf8},
      {"a byte order mark alone is no line", "\xEF\xBB\xBF", {}, 0, 0, TextEncoding::utf8},
  };
  // Block sizes of 1 and 3 split every CR LF, every multi-byte character and every Ctrl-Z run
  // across reads; BLOCK_SIZE covers the usual case.
  for (const CheckCase& c : cases) {
    for (size_t block_size : {size_t{1}, size_t{3}, size_t{64}, size_t{100}, BLOCK_SIZE}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block_size));
      const Checked checked = check_text(c.text, block_size);
      EXPECT_EQ(checked.faults, c.faults);
      // summary.faults counts the lines inside runs, so it is compared with lines_in rather than
      // with the number of strings.
      EXPECT_EQ(checked.summary.faults, lines_in(c.faults));
      EXPECT_EQ(checked.summary.lines, c.lines);
      EXPECT_EQ(checked.summary.taglines, c.taglines);
      EXPECT_EQ(checked.summary.encoding, c.encoding);
    }
  }
}

/// `text` as a UTF-16 file with its byte order mark.
std::string utf16(std::u16string_view text, TextEncoding encoding) {
  // Puts FF FE first for little end and FE FF for big end. Each unit is then written low byte
  // first for little end and high byte first for big. For example, U+010D becomes 0D 01 or 01 0D,
  // which is how the case below hides the bytes 0D, 0A and 1A inside other characters.
  const bool little_end = encoding == TextEncoding::utf16_le;
  std::string bytes = little_end ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes += little_end ? low : high;
    bytes += little_end ? high : low;
  }
  return bytes;
}

// UTF-16 goes by code units, in runs of ASCII as around every other
// character, whichever byte order and wherever the blocks cut the units.
TEST(CheckLinesTest, Utf16ReadsCodeUnits) {
  const std::u16string x72(72, u'x');
  const std::u16string x73(73, u'x');
  const std::u16string x200(200, u'x');
  // The same figures as CheckCase. The encoding is not listed, since the loop expects whichever
  // byte order it built.
  struct WideCase {
    const char* name;
    std::u16string text;
    std::vector<std::string> faults;
    uint64_t lines;
    uint64_t taglines;
  } cases[] = {
      {"CR LF counts no character", x72 + u"\r\n" + x73 + u"\r\n", {"2 too_long 73"}, 2, 1},
      {"a long line in two line reads",
       x200.substr(0, 100) + u"\n",
       {"1 split_tail 100 shows 21"},
       1,
       1},
      {"the bytes 0D, 0A and 1A inside other characters",
       u"ab\u010D\u0A0A\u1A1A\n" + x72 + u"\n",
       {"1 no_glyph 10D at 3"},
       2,
       2},
      {"a Ctrl-Z ends the text",
       x200.substr(0, 70) + u"\n\x1A\nb\n",
       {"2 end_of_text", "3 after_end_of_text of 2"},
       3,
       1},
      {"a surrogate pair is one character",
       u"a\U0001F600" + x72.substr(0, 70) + u"\n",
       {"1 no_glyph 1F600 at 2"},
       1,
       1},
      {"a lone surrogate is one character, and no U+FFFD",
       u"ab\xD800"
       u"c\xDC00\xFFFD\n",
       {"1 not_utf16 at 3"},
       1,
       1},
      {"a NUL cuts the line",
       u"abc" + std::u16string(1, u'\0') + u"def\n",
       {"1 nul_cut at 4 shows 2"},
       1,
       1},
  };
  for (const WideCase& c : cases) {
    for (const TextEncoding encoding : {TextEncoding::utf16_le, TextEncoding::utf16_be}) {
      // Odd block sizes (1, 3, 101) cut code units and surrogate pairs between reads, so a unit
      // has to be rebuilt from bytes that come from two reads.
      for (size_t block_size : {size_t{1}, size_t{3}, size_t{64}, size_t{101}, BLOCK_SIZE}) {
        SCOPED_TRACE(std::string(c.name) + (encoding == TextEncoding::utf16_le ? ", LE" : ", BE") +
                     ", blocks of " + std::to_string(block_size));
        const Checked checked = check_text(utf16(c.text, encoding), block_size);
        EXPECT_EQ(checked.faults, c.faults);
        EXPECT_EQ(checked.summary.lines, c.lines);
        EXPECT_EQ(checked.summary.taglines, c.taglines);
        EXPECT_EQ(checked.summary.encoding, encoding);
      }
    }
  }
}

// The limit is on line reads, not lines: a long line before it takes two,
// and moves the limit one line up.
TEST(CheckLinesTest, LinesAfterThe32767thLineReadAreNeverDrawn) {
  // first_unreached is the editor line number of the first line no pick reaches.
  struct ReachCase {
    const char* name;
    std::string head;
    uint64_t first_unreached;
  } cases[] = {
      {"short lines", "", 32768},
      {"after a long line", chars(100) + "\n", 32767},
  };
  constexpr uint64_t LINES = 32770;
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t head_lines = c.head.empty() ? 0 : 1;
    const Checked checked = check_text(c.head + repeated(LINES - head_lines, "x\n"));
    std::vector<std::string> expected;
    if (head_lines) {
      expected.push_back("1 split_tail 100 shows 21");
    }
    // One fault for the whole run, with the count of the lines after it.
    expected.push_back(std::to_string(c.first_unreached) + "+" +
                       std::to_string(LINES - c.first_unreached) + " beyond_reach");
    EXPECT_EQ(checked.faults, expected);
    // The head's split_tail fault plus every line in the run: 0 + 32770 - 32768 + 1 = 3 with short
    // lines, and 1 + 32770 - 32767 + 1 = 5 after the long head.
    EXPECT_EQ(checked.summary.faults, head_lines + LINES - c.first_unreached + 1);
    // After the long head, 32,767 line reads cover its two pieces and 32,765 short lines. Of those
    // reads, its tail and the short lines show, which makes 32,766.
    EXPECT_EQ(checked.summary.taglines, 32767 - head_lines);  // the long line's head never shows
  }
}

// Past the reach lines are only counted, yet a Ctrl-Z there still gets its
// own line, and the lines after it theirs.
TEST(CheckLinesTest, ACtrlZPastTheReach) {
  const std::string text = repeated(32770, "x\n") + "y\x1A\nz\n";
  for (size_t block_size : {size_t{7}, BLOCK_SIZE}) {
    SCOPED_TRACE(block_size);
    const Checked checked = check_text(text, block_size);
    EXPECT_EQ(checked.faults, (std::vector<std::string>{"32768+2 beyond_reach", "32771 end_of_text",
                                                        "32772 after_end_of_text of 32771"}));
    EXPECT_EQ(checked.summary.lines, 32772u);
  }
}

TEST(CheckLinesTest, ACtrlZPastTheReachInUtf16) {
  // The same layout in UTF-16 with CR LF ends, so the count past the reach has to read whole code
  // units in both byte orders.
  std::u16string text;
  for (int i = 0; i < 32770; ++i) {
    text += u"x\r\n";
  }
  text += u"y\x1A\nz\n";
  for (const TextEncoding encoding : {TextEncoding::utf16_le, TextEncoding::utf16_be}) {
    for (size_t block_size : {size_t{7}, BLOCK_SIZE}) {
      SCOPED_TRACE(block_size);
      const Checked checked = check_text(utf16(text, encoding), block_size);
      EXPECT_EQ(checked.faults,
                (std::vector<std::string>{"32768+2 beyond_reach", "32771 end_of_text",
                                          "32772 after_end_of_text of 32771"}));
      EXPECT_EQ(checked.summary.lines, 32772u);
    }
  }
}

// Past the reach a UTF-16 text is counted by its code units as they stand:
// only whole units are line feeds and Ctrl-Z, wherever the reads cut them,
// and what the decoder makes of the end (a lone byte, a lone surrogate, a
// carriage return it drops) counts as before.
TEST(CheckLinesTest, Utf16PastTheReachCountsWholeUnits) {
  // 32,770 lines, so every tail line is past the reach.
  std::u16string past_reach;
  for (int i = 0; i < 32770; ++i) {
    past_reach += u"x\r\n";
  }
  // The first of the lines past the reach, then the tail.
  const std::string beyond = "32768+";
  const struct {
    const char* name;
    std::u16string tail;
    // A single byte added after the encoded units, leaving the file an odd number of bytes long.
    std::string odd_byte;  // after the units
    std::vector<std::string> faults;
    uint64_t lines;
  } cases[] = {
      {"units that hold the bytes 0A and 1A",
       u"\u0A00\u010A\u1A00\u011A\u0A0A\u1A1A\n\u0A1A\n",
       "",
       {beyond + "4 beyond_reach"},
       32772},
      {"a Ctrl-Z among them",
       u"\u0A00y\x1A\u010A\n\u1A00z\n",
       "",
       {beyond + "2 beyond_reach", "32771 end_of_text", "32772 after_end_of_text of 32771"},
       32772},
      {"only padding after the Ctrl-Z",
       u"y\n\x1A\r\n\x1A\x1A\n",
       "",
       {beyond + "3 beyond_reach"},
       32773},
      {"a carriage return at the end is dropped", u"y\n\r", "", {beyond + "3 beyond_reach"}, 32771},
      {"a lone byte at the end is a character", u"y\n", "z", {beyond + "4 beyond_reach"}, 32772},
      {"a lone byte after the Ctrl-Z matters",
       u"\x1A\n\n",
       "z",
       {beyond + "2 beyond_reach", "32771 end_of_text", "32773 after_end_of_text of 32771"},
       32773},
      {"a lone high surrogate at the end", u"y\n\xD800", "", {beyond + "4 beyond_reach"}, 32772},
  };
  for (const auto& c : cases) {
    for (const TextEncoding encoding : {TextEncoding::utf16_le, TextEncoding::utf16_be}) {
      // 7 and 4097 are odd, so reads end in the middle of a code unit and only whole units may
      // count as line feeds or Ctrl-Z.
      for (size_t block_size : {size_t{7}, size_t{64}, size_t{4097}, BLOCK_SIZE}) {
        SCOPED_TRACE(std::string(c.name) + (encoding == TextEncoding::utf16_le ? ", LE" : ", BE") +
                     ", blocks of " + std::to_string(block_size));
        const Checked checked =
            check_text(utf16(past_reach + c.tail, encoding) + c.odd_byte, block_size);
        EXPECT_EQ(checked.faults, c.faults);
        EXPECT_EQ(checked.summary.lines, c.lines);
      }
    }
  }
}

// What a file read as code page 437 suggests instead, wherever its blocks
// cut it and whether the telling bytes stand within reach or past it.
TEST(CheckLinesTest, HintsAtAnotherEncoding) {
  // 33,000 lines, more than the reach, so the text after them is judged only by the count past the
  // reach.
  const std::string past_reach = repeated(33000, "x\n");
  const struct {
    const char* name;
    std::string text;
    EncodingHint hint;
  } cases[] = {
      {"UTF-8 after an ASCII head", repeated(1100, chars(70) + "\n") + "caf\xC3\xA9\n",
       EncodingHint::utf8_later},
      {"UTF-8 past the reach", past_reach + "na\xC3\xAFve \xE2\x80\x94 ok\n",
       EncodingHint::utf8_later},
      {"a character cut off at the end is no UTF-8", past_reach + "caf\xC3", EncodingHint::none},
      {"code page 437 past the reach", past_reach + "caf\x82\n", EncodingHint::none},
      {"UTF-8, then code page 437", repeated(1100, chars(70) + "\n") + "\xC3\xA9\n\x82\n",
       EncodingHint::utf8_lines},
      {"a line of UTF-8 among code page 437", "caf\x82\nna\xC3\xAFve \xE2\x80\x99\nx\n",
       EncodingHint::utf8_lines},
      {"a cut UTF-8 line among code page 437", "caf\x82\nna\xC3\n\xAFve\n", EncodingHint::none},
      {"a last UTF-8 line cut off", "caf\x82\nna\xC3\xAFve \xE2\x80", EncodingHint::none},
      {"UTF-8 and code page 437 in one line", "caf\x82 na\xC3\xAFve\n", EncodingHint::none},
      {"an apostrophe of Windows-1252", "one\nit\x92s\n", EncodingHint::windows_1252},
      {"an apostrophe between capitals", "M\x92RSK\n", EncodingHint::none},
      {"an apostrophe at the end of a word", "dogs\x92 \n", EncodingHint::none},
      {"a dash of Windows-1252 between blanks", "one \x96 two\n", EncodingHint::windows_1252},
      {"an em dash of Windows-1252 between blanks", "one \x97 two\n", EncodingHint::windows_1252},
      {"a euro sign of Windows-1252 before a digit",
       "only \x80"
       "5\n",
       EncodingHint::windows_1252},
      {"a euro sign of Windows-1252 after a digit", "only 5\x80\n", EncodingHint::windows_1252},
      {"quotes of Windows-1252", "\x93Quoted,\x94 he said\n", EncodingHint::windows_1252},
      {"quotes of Windows-1252 in brackets", "(\x93so\x94)\n", EncodingHint::windows_1252},
      {"quotes of Windows-1252 after ASCII runs",
       "He said \x93Nothing to see here, move along now\x94 and left.\n",
       EncodingHint::windows_1252},
      {"a UTF-8 line drawing before a digit among code page 437",
       "\x82\n\xE2\x94\x80"
       "5\n",
       EncodingHint::utf8_lines},
      {"quotes in two lines are no pair", "\x93one\ntwo\x94\n", EncodingHint::none},
      {"code page 437 accents in words",
       "h\x93tel sch\x94n c\x93te \x85 Malm\x94 \x87"
       "a \x80"
       "a \x85 vous\n",
       EncodingHint::none},
      {"a closing quote of Windows-1252 at the line's end", "\x93So\x94\nx\n",
       EncodingHint::windows_1252},
      {"plain ASCII", "one\ntwo\n", EncodingHint::none},
      {"UTF-8 in chunk after chunk past the reach",
       past_reach + repeated(300, "caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x94 ok \xF0\x9F\x98\x80\n"),
       EncodingHint::utf8_later},
      {"then code page 437 far on",
       past_reach + repeated(300, "caf\xC3\xA9 na\xC3\xAFve\n") + "caf\x82\n" + past_reach,
       EncodingHint::none},
      {"a carriage return inside a character is dropped",
       past_reach + repeated(300, "caf\xC3\r\xA9\r\n"), EncodingHint::utf8_later},
      {"a character cut by a line feed past the reach",
       past_reach + repeated(300, "caf\xC3\xA9\n") + "\xC3\n\xA9" + past_reach, EncodingHint::none},
      {"an apostrophe of Windows-1252 past the reach",
       past_reach + repeated(300, "caf\xC3\xA9\n") + "it\x92s\n", EncodingHint::windows_1252},
      {"a dash of Windows-1252 past the reach",
       past_reach + repeated(300, "caf\xC3\xA9\n") + "one \x96 two\n", EncodingHint::windows_1252},
      {"a euro sign of Windows-1252 past the reach, before a digit",
       past_reach + repeated(300, "caf\xC3\xA9\n") +
           "only \x80"
           "5\n",
       EncodingHint::windows_1252},
      {"a euro sign of Windows-1252 past the reach, after a digit",
       past_reach + repeated(300, "caf\xC3\xA9\n") + "only 5\x80\n", EncodingHint::windows_1252},
      {"quotes of Windows-1252 past the reach", past_reach + "\x93Quoted,\x94 he said\n",
       EncodingHint::windows_1252},
      {"quotes of Windows-1252 past the reach after ASCII runs",
       past_reach + "He said \x93Nothing to see here, move along now\x94 and left.\n",
       EncodingHint::windows_1252},
      {"quotes in two lines past the reach are no pair",
       past_reach + "\x93one\n" + chars(150) + "\n" + chars(150) + "two\x94\n", EncodingHint::none},
  };
  // Block sizes of 1 and 3 split multi-byte characters and the bytes on either side of a telling
  // byte; 4099 is odd and crosses a 4096-byte boundary.
  for (const auto& c : cases) {
    for (size_t block_size : {size_t{1}, size_t{3}, size_t{100}, size_t{4099}, BLOCK_SIZE}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block_size));
      const Checked checked = check_text(c.text, block_size);
      // A hint never changes the encoding: every one of these files still reads as code page 437.
      EXPECT_EQ(checked.summary.encoding, TextEncoding::cp437);
      EXPECT_EQ(checked.summary.hint, c.hint);
    }
  }
}

// Past the reach a block read while the text may still be UTF-8 is watched
// to its end: a sign of Windows-1252 after the first byte that is no UTF-8
// is still seen, and a line feed still parts a pair of quotes, wherever the
// chunks of the count fall among plain ASCII and well-formed UTF-8.
TEST(CheckLinesTest, SignsAfterTheFirstByteThatIsNoUtf8) {
  // Enough short lines to put all that follows past the reach.
  const std::string past_reach = repeated(33000, "x\n");
  const struct {
    const char* name;
    std::string tail;
    EncodingHint hint;
  } cases[] = {
      {"an apostrophe", "it\x92s\n", EncodingHint::windows_1252},
      {"a dash between blanks", "one \x97 two\n", EncodingHint::windows_1252},
      {"a dash before a letter", "one \x97two\n", EncodingHint::none},
      {"a euro sign before a digit",
       "only \x80"
       "5\n",
       EncodingHint::windows_1252},
      {"a euro sign after a digit", "only 5\x80\n", EncodingHint::windows_1252},
      {"quotes", "\x93Quoted,\x94 he said\n", EncodingHint::windows_1252},
      {"quotes around ASCII runs", "\x93" + chars(150) + " x\x94.\n", EncodingHint::windows_1252},
      {"quotes parted by a line feed in an ASCII run",
       "\x93one " + chars(150) + "\n" + chars(150) + " two\x94\n", EncodingHint::none},
  };
  for (const auto& c : cases) {
    // Shifts of 0 to 63 in steps of 7 add ASCII bytes ahead of the UTF-8 lines, moving where the
    // chunks of the count fall against the tail.
    for (size_t shift = 0; shift < 70; shift += 7) {
      SCOPED_TRACE(std::string(c.name) + ", shifted by " + std::to_string(shift));
      // The lone 0x82 line is the first byte that is no UTF-8. The 20 lines of 50 characters after
      // it are plain ASCII, so the tail's telling bytes come well after that first byte and must
      // still be seen.
      const Checked checked =
          check_text(past_reach + chars(shift) + repeated(20, "caf\xC3\xA9 na\xC3\xAFve\n") +
                     "\x82\n" + repeated(20, chars(50) + "\n") + c.tail);
      EXPECT_EQ(checked.summary.hint, c.hint);
    }
  }
}

}  // namespace
}  // namespace quiplet
