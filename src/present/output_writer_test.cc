/*
 * Checks write_box byte for byte against boxes built by build_box: the plain and ANSI forms of one
 * worked example, the colour sequence for chosen and applied colours, the left margin for several
 * tagline lengths, and a tagline full of format markers. The expected files end each line with CR
 * LF where the writer puts a line end.
 */
#include "present/output_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "present/colors.h"
#include "present/title.h"
#include "testing/console/memory_console.h"
#include "testing/platform/memory_platform.h"
#include "testing/present/chosen_colors.h"

namespace quiplet {
namespace {

using namespace std::string_literals;

// Thirty bytes, so each row of the box is 34 bytes wide: one border byte, a blank, the thirty, a
// blank and one border byte.
const std::string THIRTY = "abcdefghijklmnopqrstuvwxyz0123";

// The five rows of the box around THIRTY, number 3 of 12, spelled out byte
// by byte.
std::array<std::string, 5> expected_rows() {
  return {
      "\xDA\xB4 "s + std::string(TITLE_LINE) + " \xC3\xC4\xC4\xC4\xC4\xBF",
      "\xB3" + std::string(32, ' ') + "\xB3",
      "\xB3 " + THIRTY + " \xB3",
      "\xB3" + std::string(32, ' ') + "\xB3",
      "\xC0" + std::string(17, '\xC4') + "Number 3 of 12\xC4\xD9",
  };
}

// Builds the whole expected file: two empty lines, then each row after a 23-space margin, wrapped
// in `open` and `close`.
std::string expected_file(const std::string& open, const std::string& close) {
  std::string file = "\r\n\r\n";
  for (const std::string& row : expected_rows()) {
    file += std::string(23, ' ') + open + row + close + "\r\n";
  }
  return file;
}

TEST(WriteBox, PlainWorkedExample) {
  MemoryStream out;
  write_box(out, BoxForm::plain, chosen_colors("cyan", "white"), build_box(THIRTY, 3, 12));
  // 299 = 4 for the two empty lines + 5 × (23 margin + 34 row + 2 line end).
  EXPECT_EQ(out.bytes.size(), 299u);
  EXPECT_EQ(out.bytes, expected_file("", ""));
  EXPECT_EQ(out.bytes.find('\x1B'), std::string::npos);
}

TEST(WriteBox, AnsiWorkedExampleWithColourDefaults) {
  MemoryStream out;
  write_box(out, BoxForm::ansi, chosen_colors("cyan", "white"), build_box(THIRTY, 3, 12));
  // 369 = 299 + 5 × 14: a 10-byte opening sequence and a 4-byte reset on each row.
  EXPECT_EQ(out.bytes.size(), 369u);
  EXPECT_EQ(out.bytes, expected_file("\x1B[46;37;1m", "\x1B[0m"));
}

TEST(WriteBox, AnsiCarriesTheAppliedColours) {
  MemoryConsole console;
  ColorChoice colors = chosen_colors("blue", "yellow");
  // Applying the colours to a console first must leave the sequence written to the file unchanged.
  apply_colors(console, colors);
  MemoryStream out;
  write_box(out, BoxForm::ansi, colors, build_box(THIRTY, 3, 12));
  EXPECT_EQ(out.bytes, expected_file("\x1B[44;33;1m", "\x1B[0m"));
}

TEST(WriteBox, MarginFollowsTheWidth) {
  struct Case {
    size_t tagline_length;
    size_t margin;
  };
  // Each case pairs a tagline length with the margin expected; longer taglines give a smaller
  // margin.
  for (Case c : {Case{0, 25}, Case{27, 24}, Case{52, 12}, Case{72, 2}}) {
    SCOPED_TRACE("tagline length " + std::to_string(c.tagline_length));
    TaglineBox box = build_box(std::string(c.tagline_length, 'q'), 1, 1);
    MemoryStream out;
    write_box(out, BoxForm::plain, ColorChoice{}, box);
    std::string expected = "\r\n\r\n";
    for (const std::string& row : box.rows) {
      expected += std::string(c.margin, ' ') + row + "\r\n";
    }
    EXPECT_EQ(out.bytes, expected);
  }
}

TEST(WriteBox, TaglineBytesAreCopiedNotFormatted) {
  // Format markers and a NUL are text like any other byte.
  const std::string tagline = "100% sure: %s %d %n %%\0end"s;
  // The ""s suffix keeps the NUL and the "end" after it; a plain literal would stop at the NUL and
  // give 22 bytes.
  ASSERT_EQ(tagline.size(), 26u);
  MemoryStream out;
  write_box(out, BoxForm::ansi, chosen_colors("black", "white"), build_box(tagline, 1, 1));
  const std::string line =
      std::string(25, ' ') + "\x1B[40;37;1m\xB3 " + tagline + " \xB3\x1B[0m\r\n";
  EXPECT_NE(out.bytes.find(line), std::string::npos);
}

}  // namespace
}  // namespace quiplet
