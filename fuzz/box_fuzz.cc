// The box layout on arbitrary tagline bytes, picks and counts.
//
// Input: two bytes of the pick and two of the line count (little-endian),
// then the tagline's bytes, cut to 72 as a draw delivers them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "present/box.h"
#include "present/title.h"

namespace quiplet {
namespace {

constexpr size_t TAGLINE_LIMIT = 72;
// The top-edge check below only fits the width if TITLE is 28 bytes: the corner byte, TITLE, width
// - 30 fill bytes and the closing corner.
const std::string TITLE = "\xB4 " + std::string(TITLE_LINE) + " \xC3";

// Checks each layout rule on its own first, so that a failure names the rule, then compares whole
// rows.
void check_box(const std::string& tagline, uint16_t pick, uint16_t line_count) {
  TaglineBox box = build_box(tagline, pick, line_count);
  int width = box.box_width;
  // The tagline is cut to 72 bytes, so the width tops out at 72 + 4 = 76; a 10-byte tagline gives
  // 14, raised to 30.
  expect(width >= 30 && width <= 76, "the width lies from 30 to 76", "  width " + shown(width));
  expect_equal(width, std::max<int>(static_cast<int>(tagline.size()) + 4, 30),
               "the width is the tagline's plus 4, at least 30");
  // Centred in 80 columns, counted from 1: a width of 30 gives (80 - 30) / 2 + 1 = 26.
  expect_equal(box.box_left, (80 - width) / 2 + 1, "the box stands centred");
  for (const std::string& row : box.rows) {
    expect_equal(row.size(), static_cast<size_t>(width), "every row is the box's width");
  }
  const std::string& top = box.rows[0];
  expect_equal(top.substr(0, 1 + TITLE.size()), "\xDA" + TITLE, "the title follows the corner");
  expect_equal(box.rows[1], "\xB3" + std::string(width - 2, ' ') + "\xB3", "a blank row");
  expect_equal(box.rows[3], box.rows[1], "both blank rows are alike");
  const std::string& middle = box.rows[2];
  expect_equal(middle.substr(0, 2), std::string("\xB3 "), "the tagline row opens with an edge");
  expect_equal(middle.substr(2, tagline.size()), tagline, "the tagline stands verbatim");
  // The longest footer, "Number 65535 of 65535", is 21 bytes, so even at width 30 the bottom row
  // keeps 30 - 3 - 21 = 6 fill bytes.
  std::string footer = "Number " + std::to_string(pick) + " of " + std::to_string(line_count);
  const std::string& bottom = box.rows[4];
  expect_equal(bottom.substr(width - 2 - footer.size(), footer.size()), footer,
               "the footer is right-aligned in the bottom edge");
  expect_equal(bottom.substr(width - 2), std::string("\xC4\xD9"), "one edge after the footer");

  // The rows whole, from the layout's rules.
  expect_equal(top, "\xDA" + TITLE + std::string(width - 30, '\xC4') + "\xBF", "the top edge");
  expect_equal(middle, "\xB3 " + tagline + std::string(width - 4 - tagline.size(), ' ') + " \xB3",
               "the tagline row");
  expect_equal(bottom,
               "\xC0" + std::string(width - 3 - footer.size(), '\xC4') + footer + "\xC4\xD9",
               "the bottom edge");
}

}  // namespace
}  // namespace quiplet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quiplet;
  FuzzInput input{data, size};
  uint16_t pick = input.take_u16();
  uint16_t line_count = input.take_u16();
  // Pick and count come straight from the input, so the pick may exceed the count and both may be
  // zero.
  check_box(input.rest(TAGLINE_LIMIT), pick, line_count);
  return 0;
}
