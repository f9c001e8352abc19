/*
 * Checks cp437_wide against chosen Unicode code points and that no byte maps below a space.
 */
#include "console/win32/cp437_wide.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

TEST(Cp437Wide, GlyphsAreTheUnicodeCharactersOfThePcScreen) {
  EXPECT_EQ(cp437_wide(0x00), L' ');
  EXPECT_EQ(cp437_wide(0x01), L'\x263A');
  EXPECT_EQ(cp437_wide('A'), L'A');
  EXPECT_EQ(cp437_wide(0x7F), L'\x2302');
  EXPECT_EQ(cp437_wide(0xB3), L'\x2502');
  EXPECT_EQ(cp437_wide(0xC4), L'\x2500');
  EXPECT_EQ(cp437_wide(0xDA), L'\x250C');
  EXPECT_EQ(cp437_wide(0xFF), L' ');
}

TEST(Cp437Wide, NoGlyphIsAControl) {
  // Bytes 0 and 255 are left out here; the first test expects a space for each.
  for (int byte = 1; byte < 255; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_GE(cp437_wide(static_cast<uint8_t>(byte)), L' ');
  }
}

}  // namespace
}  // namespace quiplet
