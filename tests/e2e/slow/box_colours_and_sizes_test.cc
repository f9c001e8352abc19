// The many colour and layout cases of the box, on the screen and in an /A
// file. They take the same paths as the screen and output-file tests beside
// them, one case after another, so these are slow tests.
#include <gtest/gtest.h>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"
#include "tmux_session.h"
#include "waiting_program.h"

namespace e2e {
namespace {

// Three parametrised suites check the box. The colour and geometry suites start the program in a
// tmux pane, wait for the prompt, compare the captured screen with a stored picture, then press
// Esc and expect status 0. The ANSI suite runs the program with no terminal, reads the file it
// wrote and checks the file's size, its framing and any files that must be left empty. Each case
// is printed and named in test names by its name field.
struct ColourCase {
  const char* name;
  bool no_color;
  std::vector<std::string> args;
  BoxColours colours;
};

// GoogleTest calls this to print a failing parameter, so the report shows the case's name and not
// the raw bytes of the struct.
void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.name;
}

class ChosenColours : public testing::TestWithParam<ColourCase> {};

TEST_P(ChosenColours, BoxTakesTheChosenOrDefaultColours) {
  const ColourCase& c = GetParam();
  // NO_COLOR is a session option, so the default colours are dropped only for the cases that set
  // no_color.
  TmuxSession tmux({.no_color = c.no_color});
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::vector<std::string> taglines = {"Colour me surprised"};
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(taglines));
  tmux.start_program({.args = c.args});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  EXPECT_EQ(
      check_tagline_picture(tmux.capture_screen(), "colour-me-surprised", 1, c.colours).mismatches,
      "");
  tmux.send_key("Escape");
  // wait_for_exit returns an std::optional, and an empty one never equals 0, so a run that does
  // not end also fails here.
  EXPECT_EQ(tmux.wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenColours,
    testing::Values(
        ColourCase{"ColourDefault", false, {}, WHITE_ON_CYAN},
        ColourCase{"NoColorDefault", true, {}, {ANSI_WHITE, ANSI_BLACK, true}},
        ColourCase{"YellowOnBlue", false, {"/Fyellow", "/Bblue"}, {ANSI_YELLOW, ANSI_BLUE}},
        // Colours named on the command line are asked for: they are shown
        // even where the terminal is otherwise kept free of colour.
        ColourCase{"NoColorYellowOnBlue", true, {"/Fyellow", "/Bblue"}, {ANSI_YELLOW, ANSI_BLUE}},
        // Names in any case; the last of two words wins.
        ColourCase{
            "MixedCaseLaterWins", false, {"/BRed", "/bBLUE", "/FLightGray"}, {7, ANSI_BLUE}}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

struct GeometryCase {
  const char* name;
  std::string tagline;
  int left;
  int width;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
  *out << c.name;
}

class BoxGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(BoxGeometry, BoxIsCentredForItsWidth) {
  const GeometryCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({c.tagline}));
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  const Screen shown = tmux.capture_screen();
  EXPECT_EQ(check_tagline_picture(shown, std::string("geometry-") + c.name, 1).mismatches, "");
  // The top corners of the box sit on row 5. The table's numbers fit width = tagline length + 4
  // (at least 30) and left = (80 - width) / 2 + 1 by integer division. For example, 27 characters
  // give width 31, left 25 and the right corner at column 55.
  EXPECT_EQ(shown.at(c.left, 5).text, "\u250C") << shown.text();
  EXPECT_EQ(shown.at(c.left + c.width - 1, 5).text, "\u2510") << shown.text();
  tmux.send_key("Escape");
  EXPECT_EQ(tmux.wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxGeometry,
    testing::Values(GeometryCase{"EmptyTagline", "", 26, 30},
                    GeometryCase{"TitleWide", std::string(26, 't'), 26, 30},
                    GeometryCase{"OneWiderThanTitle", std::string(27, 'o'), 25, 31},
                    GeometryCase{"Widest", std::string(72, 'w'), 3, 76}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

struct AnsiCase {
  const char* name;
  std::vector<std::string> args;
  std::string written;
  AnsiCodes codes;
  std::vector<std::string> left_empty;
};

void PrintTo(const AnsiCase& c, std::ostream* out) {
  *out << c.name;
}

class AnsiFile : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiFile, EveryRowIsFramedInTheChosenColours) {
  const AnsiCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  // The box goes to the named file, so both standard streams must stay empty.
  ProcessResult result = run_quiplet(dir.work(), c.args);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::string bytes = read_file(dir.work() / c.written);
  // The expected size grows with the length of the colour codes. For the defaults, "46" and "37;1"
  // add 8 + 2 + 4 = 14 per step, so the file holds 299 + 5 × 14 = 369 bytes.
  EXPECT_EQ(bytes.size(), 299u + 5 * (8 + c.codes.bg.size() + c.codes.fg.size()));
  expect_twelve_line_box(bytes, c.codes);
  // An earlier /A or /O file must still be created even though it receives no bytes, so it is
  // checked for existence and a size of 0.
  for (const std::string& name : c.left_empty) {
    ASSERT_TRUE(std::filesystem::exists(dir.work() / name)) << name;
    EXPECT_EQ(std::filesystem::file_size(dir.work() / name), 0u) << name;
  }
}

// In ColoursAfterTheFile, colours given after /A still apply: LIGHTMAGENTA becomes 35;1 and brown
// becomes 43.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiFile,
    testing::Values(
        AnsiCase{"Defaults", {"/Aout.txt"}, "out.txt", {"46", "37;1"}, {}},
        AnsiCase{
            "YellowOnBlue", {"/Fyellow", "/Bblue", "/Aout.txt"}, "out.txt", {"44", "33;1"}, {}},
        AnsiCase{"ColoursAfterTheFile",
                 {"/Aout.txt", "/FLIGHTMAGENTA", "/Bbrown"},
                 "out.txt",
                 {"43", "35;1"},
                 {}},
        // ANSI stays on; only the last file gets the box.
        AnsiCase{"AnsiThenPlain", {"/Aa.txt", "/Ob.txt"}, "b.txt", {"46", "37;1"}, {"a.txt"}},
        AnsiCase{"PlainThenAnsi", {"/Oa.txt", "/Ab.txt"}, "b.txt", {"46", "37;1"}, {"a.txt"}}),
    [](const testing::TestParamInfo<AnsiCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
