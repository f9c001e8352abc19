/*
 * Tests write_box_as_text in system-text form on a MemoryStream set to UTF-8, Latin-1 or ASCII.
 * Each run checks the layout: two empty lines, then five rows indented to box_left. It also checks
 * how the corner and tagline come out in each charset, and that no control byte but the line feed
 * gets through. A last test checks that in the ANSI form the colour sequences open and close each
 * row and are not converted along with the characters.
 */
#include "present/box_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/platform/memory_platform.h"
#include "testing/present/chosen_colors.h"

namespace quiplet {
namespace {

/// The lines of `text`, split at its line feeds.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Every line must end in a line feed, so leftover text after the last one is a failure.
  EXPECT_EQ(start, text.size()) << "text after the last line feed";
  return lines;
}

// A code-page-437 tagline with a letter Latin-1 has (é), one it lacks (α),
// the glyph of a control code (☺), a line-drawing piece and an escape byte.
constexpr const char* TAGLINE = "caf\x82 \xE0 \x01 \xC4 \x1B[2J";

struct CharsetCase {
  const char* name;
  MemoryCharset charset;
  std::string corner;   // the box's top left corner
  std::string tagline;  // the tagline as the reader gets it
};

void PrintTo(const CharsetCase& c, std::ostream* out) {
  *out << c.name;
}

class SystemText : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(SystemText, EachCharacterInTheSystemsTextLineDrawingAsStandIns) {
  const CharsetCase& c = GetParam();
  MemoryStream out;
  out.charset = c.charset;
  const TaglineBox box = build_box(TAGLINE, 3, 12);

  write_box_as_text(out, BoxText::system, BoxForm::plain, chosen_colors("cyan", "white"), box);

  const std::vector<std::string> lines = lines_of(out.bytes);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  // box_left is 1-based, so the indent is box_left − 1 spaces.
  const std::string margin(static_cast<size_t>(box.box_left - 1), ' ');
  EXPECT_EQ(lines[2].substr(0, margin.size() + c.corner.size()), margin + c.corner);
  EXPECT_NE(lines[4].find(c.tagline), std::string::npos) << lines[4];
  for (char byte : out.bytes) {
    EXPECT_FALSE(static_cast<uint8_t>(byte) < 0x20 && byte != '\n') << "control " << int{byte};
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, SystemText,
    ::testing::Values(CharsetCase{"Utf8", MemoryCharset::utf8, "\xE2\x94\x8C",
                                  "caf\xC3\xA9 \xCE\xB1 \xE2\x98\xBA \xE2\x94\x80 \xE2\x86\x90[2J"},
                      CharsetCase{"Latin1", MemoryCharset::latin1, "+", "caf\xE9 ? ? - ?[2J"},
                      CharsetCase{"Ascii", MemoryCharset::ascii, "+", "caf? ? ? - ?[2J"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST(SystemText, ColourSequencesFrameEachRowAndPassUnconverted) {
  MemoryStream out;
  out.charset = MemoryCharset::ascii;
  // A 30-character tagline makes the box 34 wide.
  const TaglineBox box = build_box("Thirty characters, all of them", 3, 12);

  write_box_as_text(out, BoxText::system, BoxForm::ansi, chosen_colors("blue", "yellow"), box);

  const std::vector<std::string> lines = lines_of(out.bytes);
  ASSERT_EQ(lines.size(), 7u);
  const std::string margin(static_cast<size_t>(box.box_left - 1), ' ');
  for (size_t i = 2; i < lines.size(); ++i) {
    // The colour sequence for this pair must open each row right after the indent, and the reset
    // must close it. Both must survive the ASCII conversion intact.
    EXPECT_TRUE(lines[i].starts_with(margin + "\x1b[44;33;1m")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("\x1b[0m")) << lines[i];
  }
  EXPECT_EQ(lines[4], margin + "\x1b[44;33;1m| Thirty characters, all of them |\x1b[0m");
}

}  // namespace
}  // namespace quiplet
