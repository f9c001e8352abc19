/*
 * Tests the colour vocabulary. validate_colors accepts or refuses names and writes the exact bytes
 * of a refusal. default_colors picks names by video mode that pass the check and give the expected
 * attribute. apply_colors sets the background before the foreground. RecordingConsole models the
 * PC attribute byte, so the order of the calls and the clearing of blink can be seen.
 */
#include "present/colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/console/memory_console.h"
#include "testing/platform/memory_platform.h"
#include "testing/present/chosen_colors.h"

namespace quiplet {
namespace {

// A name pair, whether the check accepts it, and the exact bytes it must write (none when
// accepted).
struct ValidateCase {
  std::string bg;
  std::string fg;
  bool valid;
  std::string output;
};

TEST(ValidateColors, AcceptsAndRefusesNames) {
  const std::vector<ValidateCase> cases = {
      {"cyan", "white", true, ""},
      {"CYAN", "WHITE", true, ""},
      {"Cyan", "wHiTe", true, ""},
      {"lightgray", "lightmagenta", true, ""},
      {"black", "black", true, ""},
      // Foreground-only names cannot be a background.
      {"yellow", "white", false, "Invalid background color yellow\r\n"},
      {"darkgray", "white", false, "Invalid background color darkgray\r\n"},
      {"", "white", false, "Invalid background color \r\n"},
      {"cyan", "", false, "Invalid foreground color \r\n"},
      // No trimming, no abbreviation.
      {"blue", "white ", false, "Invalid foreground color white \r\n"},
      {"blue", "whit", false, "Invalid foreground color whit\r\n"},
      {" blue", "white", false, "Invalid background color  blue\r\n"},
      {"purple", "white", false, "Invalid background color purple\r\n"},
      // Only one message, and it is about the background.
      {"purple", "orange", false, "Invalid background color purple\r\n"},
      // Longer than any name: refused, and named in full.
      {"lightmagentaxx", "white", false, "Invalid background color lightmagentaxx\r\n"},
      {"blue", "lightmagentalightmagenta", false,
       "Invalid foreground color lightmagentalightmagenta\r\n"},
      // Only ASCII letters fold: a Latin-1 capital E is not an E.
      {"blue", "WHIT\xC9", false, "Invalid foreground color WHIT\xC9\r\n"},
  };
  for (const ValidateCase& c : cases) {
    SCOPED_TRACE("bg \"" + c.bg + "\", fg \"" + c.fg + "\"");
    // A fresh stream per case, so one case's message cannot carry into the next.
    MemoryStream out;
    EXPECT_EQ(validate_colors(c.bg, c.fg, out).has_value(), c.valid);
    EXPECT_EQ(out.bytes, c.output);
  }
}

TEST(DefaultColors, FollowTheVideoMode) {
  struct Defaults {
    std::string bg_name;
    std::string fg_name;
    uint8_t attribute;
  };
  // The attribute is background << 4 | foreground. BLACK 0 and WHITE 15 give 0x0F, and CYAN 3 with
  // WHITE gives 0x3F.
  const Defaults mono{"BLACK", "WHITE", 0x0F};
  const Defaults colour{"CYAN", "WHITE", 0x3F};
  // Only modes 0 and 2 are monochrome. Modes 1, 3, 7 and 64 all take the colour set.
  const std::vector<std::pair<int, Defaults>> cases = {
      {0, mono}, {1, colour}, {2, mono}, {3, colour}, {7, colour}, {64, colour},
  };
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ColorSet set = default_colors(mode);
    EXPECT_EQ(set.bg_name, expected.bg_name);
    EXPECT_EQ(set.fg_name, expected.fg_name);
    MemoryStream out;
    // The defaults go back through the check, so they must be names it accepts.
    std::optional<ColorChoice> colors = validate_colors(set.bg_name, set.fg_name, out);
    ASSERT_TRUE(colors.has_value());
    EXPECT_EQ(colors->attribute(), expected.attribute);
  }
}

// Follows the attribute as a PC does and keeps the order of the calls.
class RecordingConsole : public MemoryConsole {
 public:
  explicit RecordingConsole(uint8_t start) : attr(start) {}
  void set_text_background(int color) override {
    calls.push_back("background " + std::to_string(color));
    // 0x8F keeps the blink bit and the foreground and replaces bits 4 to 6. From 0xCF with blue
    // (1) this gives 0x8F | 0x10 = 0x9F, still blinking.
    attr = static_cast<uint8_t>((attr & 0x8F) | (color << 4));
  }
  void set_text_color(int color) override {
    calls.push_back("color " + std::to_string(color));
    // 0x70 keeps only the background, which drops blink. From 0x9F with yellow (14) this gives
    // 0x10 | 0x0E = 0x1E.
    attr = static_cast<uint8_t>((attr & 0x70) | color);
  }
  uint8_t attr;
  std::vector<std::string> calls;
};

TEST(ApplyColors, YellowOnBlue) {
  MemoryConsole console;
  ColorChoice colors = chosen_colors("blue", "yellow");
  apply_colors(console, colors);
  // Blue is 1 and yellow is 14, so (1 << 4) | 14 = 0x1E.
  EXPECT_EQ(console.screen().attribute(), 0x1E);
  EXPECT_EQ(colors.attribute(), 0x1E);
}

TEST(ApplyColors, BackgroundFirstAndBlinkCleared) {
  RecordingConsole console(0xCF);  // blinking white on red
  apply_colors(console, chosen_colors("BLUE", "Yellow"));
  // Were the foreground set first, the later background call would keep the old blink bit and end
  // at 0x9E.
  EXPECT_EQ(console.calls, (std::vector<std::string>{"background 1", "color 14"}));
  EXPECT_EQ(console.attr, 0x1E);
}

TEST(ApplyColors, ReplacesWhateverAttributeWasSet) {
  MemoryConsole console;
  apply_colors(console, chosen_colors("lightgray", "lightred"));
  // Light gray 7 and light red 12 give 0x7C. The second pair must then replace it entirely and
  // give 0x08.
  EXPECT_EQ(console.screen().attribute(), 0x7C);
  ColorChoice colors = chosen_colors("black", "darkgray");
  apply_colors(console, colors);
  EXPECT_EQ(console.screen().attribute(), 0x08);
  EXPECT_EQ(colors.attribute(), 0x08);
}

TEST(ApplyColors, DefaultsGiveTheirOwnCodes) {
  MemoryConsole console;
  // MODE_COLOR80 takes the colour defaults, cyan 3 on white 15, so the attribute is 0x3F.
  ColorSet set = default_colors(MODE_COLOR80);
  ColorChoice colors = chosen_colors(set.bg_name, set.fg_name);
  apply_colors(console, colors);
  EXPECT_EQ(console.screen().attribute(), 0x3F);
  EXPECT_EQ(colors.attribute(), 0x3F);
}

}  // namespace
}  // namespace quiplet
