/*
 * Tests build_box: the exact rows for a short and a long tagline, the shape every box must keep
 * across many tagline and footer lengths, raw tagline bytes, and an empty tagline. Expected rows
 * are written with the box's UTF-8 glyphs and turned by to_cp437 into the single bytes build_box
 * emits. Then they can be compared byte for byte with what build_box returns.
 */
#include "present/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "present/title.h"

namespace quiplet {
namespace {

using namespace std::string_literals;

// The box's UTF-8 glyphs and their code-page-437 bytes, so that expected
// rows can be written in the test as they look on the screen.
std::string to_cp437(std::string_view utf8) {
  // Tried in order at each position. Each multi-byte glyph is matched whole and becomes its one
  // code-page byte.
  static const std::vector<std::pair<std::string_view, char>> glyphs = {
      {"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'},
      {"─", '\xC4'}, {"│", '\xB3'}, {"┤", '\xB4'}, {"├", '\xC3'},
  };
  std::string bytes;
  size_t i = 0;
  while (i < utf8.size()) {
    bool found = false;
    for (const auto& [glyph, byte] : glyphs) {
      // substr clamps at the end of the input, so a glyph cut short by the end fails to match
      // instead of reading past it.
      if (utf8.substr(i, glyph.size()) == glyph) {
        bytes += byte;
        i += glyph.size();
        found = true;
        break;
      }
    }
    if (!found) {
      // Any byte that starts no glyph passes through as it is, so ASCII text and TITLE_LINE stay
      // unchanged.
      bytes += utf8[i++];
    }
  }
  return bytes;
}

// Copies the fixed array into a vector so that one EXPECT_EQ compares, and on failure prints, all
// five rows.
std::vector<std::string> rows_of(const TaglineBox& box) {
  return {box.rows.begin(), box.rows.end()};
}

// "Carpe diem" is 10 characters and 10 + 4 = 14, under the minimum of 30, so the width is 30 and
// the left column is (80 − 30) / 2 + 1 = 26.
TEST(BuildBox, ShortTaglineGetsTheTitleWidth) {
  TaglineBox box = build_box("Carpe diem", 3, 12);
  std::vector<std::string> expected = {
      to_cp437("┌┤ ") + std::string(TITLE_LINE) + to_cp437(" ├┐"),
      to_cp437("│                            │"),
      to_cp437("│ Carpe diem                 │"),
      to_cp437("│                            │"),
      to_cp437("└─────────────Number 3 of 12─┘"),
  };
  EXPECT_EQ(rows_of(box), expected);
  EXPECT_EQ(box.box_width, 30);
  EXPECT_EQ(box.box_left, 26);
}

// 52 characters + 4 = 56 columns, wider than the title needs. The left column is (80 − 56) / 2 + 1
// = 13.
TEST(BuildBox, LongTaglineWidensTheBox) {
  TaglineBox box = build_box("Time flies like an arrow; fruit flies like a banana.", 123, 456);
  std::vector<std::string> expected = {
      to_cp437("┌┤ ") + std::string(TITLE_LINE) + to_cp437(" ├──────────────────────────┐"),
      to_cp437("│                                                      │"),
      to_cp437("│ Time flies like an arrow; fruit flies like a banana. │"),
      to_cp437("│                                                      │"),
      to_cp437("└────────────────────────────────────Number 123 of 456─┘"),
  };
  EXPECT_EQ(rows_of(box), expected);
  EXPECT_EQ(box.box_width, 56);
  EXPECT_EQ(box.box_left, 13);
}

// One box to check: the tagline length, the footer's two numbers, the width and left column
// expected, and the footer text exactly as it must appear.
struct ShapeCase {
  size_t tagline_length;
  uint16_t pick;
  uint16_t line_count;
  int width;
  int left;
  std::string footer;
};

// Checks what every box must satisfy, whatever its size.
void expect_well_formed(const TaglineBox& box, const ShapeCase& c, const std::string& tagline) {
  const int w = c.width;
  EXPECT_EQ(box.box_width, w);
  EXPECT_EQ(box.box_left, c.left);
  EXPECT_GE(w, 30);
  EXPECT_LE(w, 76);
  for (const std::string& row : box.rows) {
    EXPECT_EQ(row.size(), static_cast<size_t>(w));
  }

  std::string top = "\xDA\xB4 " + std::string(TITLE_LINE) + " \xC3";
  // The corner, the bracketed title and the far corner take 30 columns together, so w − 30
  // horizontal bytes fill the rest of the top edge.
  top.append(w - 30, '\xC4');
  top += '\xBF';
  EXPECT_EQ(box.rows[0], top);

  std::string blank(1, '\xB3');
  blank.append(w - 2, ' ');
  blank += '\xB3';
  EXPECT_EQ(box.rows[1], blank);
  EXPECT_EQ(box.rows[3], blank);

  std::string middle = "\xB3 " + tagline + std::string(w - tagline.size() - 4, ' ') + " \xB3";
  EXPECT_EQ(box.rows[2], middle);

  std::string bottom(1, '\xC0');
  // Corner, then w − footer − 3 horizontals, then the footer, one horizontal and the corner. For w
  // = 30 and "Number 3 of 12" (14 characters) that is 13 horizontals.
  bottom.append(w - c.footer.size() - 3, '\xC4');
  bottom += c.footer + "\xC4\xD9";
  EXPECT_EQ(box.rows[4], bottom);
  // The longest footer, 21 characters, in the narrowest box, 30, still leaves six horizontals to
  // its left.
  EXPECT_GE(w - static_cast<int>(c.footer.size()) - 3, 6);
}

TEST(BuildBox, ShapesAcrossTaglineAndFooterLengths) {
  std::vector<ShapeCase> cases;
  // Every tagline up to 26 characters fits the title's width of 30.
  for (size_t length = 0; length <= 26; ++length) {
    cases.push_back({length, 3, 12, 30, 26, "Number 3 of 12"});
  }
  // 27 + 4 = 31. (80 − 31) / 2 truncates to 24, so the box starts at column 25 with 24 columns on
  // its left and 25 on its right.
  cases.push_back({27, 1, 1, 31, 25, "Number 1 of 1"});  // odd margin: left one narrower
  cases.push_back({52, 99, 100, 56, 13, "Number 99 of 100"});
  // 71 + 4 = 75 gives left (80 − 75) / 2 + 1 = 3. A tagline of 72 gives the widest box, 76, which
  // also starts at column 3.
  cases.push_back({71, 7, 8, 75, 3, "Number 7 of 8"});
  cases.push_back({72, 1, 1, 76, 3, "Number 1 of 1"});
  // Footers from 13 to 21 characters, all in the narrowest box.
  cases.push_back({0, 1, 9, 30, 26, "Number 1 of 9"});
  cases.push_back({5, 10, 10, 30, 26, "Number 10 of 10"});
  cases.push_back({5, 123, 4567, 30, 26, "Number 123 of 4567"});
  cases.push_back({26, 32767, 32767, 30, 26, "Number 32767 of 32767"});
  // Counts beyond the signed 16-bit range stay unsigned.
  cases.push_back({26, 40000, 65535, 30, 26, "Number 40000 of 65535"});
  // The largest unsigned 16-bit counts in the widest box.
  cases.push_back({72, 65535, 65535, 76, 3, "Number 65535 of 65535"});

  for (const ShapeCase& c : cases) {
    std::string tagline(c.tagline_length, 'x');
    // Varied letters so a misplaced slice would show.
    for (size_t i = 0; i < tagline.size(); ++i) {
      // Cycles a to z, so a shifted or cut tagline no longer matches the expected row.
      tagline[i] = static_cast<char>('a' + i % 26);
    }
    SCOPED_TRACE("tagline length " + std::to_string(c.tagline_length) + ", " + c.footer);
    expect_well_formed(build_box(tagline, c.pick, c.line_count), c, tagline);
  }
}

TEST(BuildBox, TaglineBytesAreNeverInterpreted) {
  // NUL, bell, backspace, escape, format markers, a box byte and 0xFF each
  // take one column and come through untouched.
  const std::string tagline = "a\0b\x07\x08\x1B[0m%s%d%%\xB3\xFF"s;
  // The std::string literal suffix keeps the NUL after 'a', so the tagline keeps its full length
  // instead of ending at one byte.
  TaglineBox box = build_box(tagline, 1, 2);
  EXPECT_EQ(box.box_width, 30);
  // 26 is the tagline's room in a box of width 30: two borders and two spaces are taken from it.
  EXPECT_EQ(box.rows[2], "\xB3 " + tagline + std::string(26 - tagline.size(), ' ') + " \xB3");
}

TEST(BuildBox, EmptyTaglineRowLooksLikeABlankRow) {
  TaglineBox box = build_box("", 1, 1);
  // An empty tagline is padded with 26 spaces between the borders, which is exactly a blank row.
  EXPECT_EQ(box.rows[2], box.rows[1]);
}

}  // namespace
}  // namespace quiplet
