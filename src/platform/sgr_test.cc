#include "platform/sgr.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quiplet {
namespace {

TEST(SgrForAttribute, MapsPcColoursToSgr) {
  const struct {
    uint8_t attr;
    SgrPalette palette;
    SgrLayout layout;
    const char* sgr;
  } cases[] = {
      // The screen of a terminal with sixteen colours.
      {0x1E, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;93;44m"},    // yellow on blue
      {0x3F, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;97;46m"},    // white on cyan
      {0x47, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;37;41m"},    // grey on red
      {0x06, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;33;40m"},    // brown
      {0x01, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;34;40m"},    // blue
      {0x04, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;31;40m"},    // red
      {0x08, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;90;40m"},    // dark grey
      {0x75, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;35;47m"},    // magenta on grey
      {0x8C, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;91;40;5m"},  // blinking
      {0x07, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;37;40m"},    // grey, as named
      {0x70, SgrPalette::sixteen, SgrLayout::reset_first, "\x1b[0;30;47m"},
      // Eight colours: bright as bold.
      {0x1E, SgrPalette::eight, SgrLayout::reset_first, "\x1b[0;1;33;44m"},
      {0x3F, SgrPalette::eight, SgrLayout::reset_first, "\x1b[0;1;37;46m"},
      {0x06, SgrPalette::eight, SgrLayout::reset_first, "\x1b[0;33;40m"},
      // No colours: bright as bold, a lit background as reverse.
      {0x07, SgrPalette::monochrome, SgrLayout::reset_first, "\x1b[0m"},
      {0x0F, SgrPalette::monochrome, SgrLayout::reset_first, "\x1b[0;1m"},
      {0x70, SgrPalette::monochrome, SgrLayout::reset_first, "\x1b[0;7m"},
      {0x3F, SgrPalette::monochrome, SgrLayout::reset_first, "\x1b[0;1;7m"},
      // An /A file: background first, bold after the dark colour.
      {0x1E, SgrPalette::eight, SgrLayout::background_first, "\x1b[44;33;1m"},
      {0x3F, SgrPalette::eight, SgrLayout::background_first, "\x1b[46;37;1m"},
      {0x0F, SgrPalette::eight, SgrLayout::background_first, "\x1b[40;37;1m"},
      {0x08, SgrPalette::eight, SgrLayout::background_first, "\x1b[40;30;1m"},
      {0x41, SgrPalette::eight, SgrLayout::background_first, "\x1b[41;34m"},
      {0x76, SgrPalette::eight, SgrLayout::background_first, "\x1b[47;33m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sgr_for_attribute(c.attr, c.palette, c.layout), c.sgr)
        << "attr " << int{c.attr} << ", palette " << static_cast<int>(c.palette) << ", layout "
        << static_cast<int>(c.layout);
  }
}

}  // namespace
}  // namespace quiplet
