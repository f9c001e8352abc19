/*
 * Tests the command-line reading. parse_words turns the program's argument list into a
 * CommandLine, and take_options applies that line's /T, /B, /F, /O and /A words to a RunSettings,
 * opening output files in an in-memory file system. The parameterised suite prepends a program
 * path to each WordsCase word list, runs the list through both functions, and compares the
 * outcome, the settings and the files that exist afterwards. The smaller tables check the helpers
 * that settle precedence among --help, --version, /?, --check, --print and the output words, and
 * how --color values are read.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/platform/memory_file_system.h"

namespace quiplet {
namespace {

/// One word list and what taking it makes of it, starting from the
/// settings' start values (no colour names: those come from the video mode
/// before the scan).
struct WordsCase {
  // Also becomes the test's name through the naming lambda at the end of the suite, so it must be
  // unique and made only of letters, digits and underscores, as gtest requires.
  const char* name;
  std::vector<std::string> words;
  // The value take_options is expected to return for this word list.
  ScanOutcome outcome;
  // The defaults match what parse_words gives when no /T word stands: shown is the lowered form,
  // and as_typed keeps the user's case.
  std::string tag_path = "TAGLINES.TXT";
  std::string tag_path_as_typed = "TAGLINES.TXT";
  // Stays empty unless an /O or /A word names a file; a failed open still records its path here.
  std::string out_path = "";
  // Both colour names start empty because the test never copies the video mode's defaults into the
  // settings.
  std::string bg_name = "";
  std::string fg_name = "";
  /// An output file is held once the words are taken.
  bool out_open = false;
  // Set by /A, and, as AnsiStaysOnAfterPlain shows, not cleared by a later /O.
  bool ansi_mode = false;
  /// The files that exist after the scan, in the order of their names.
  std::vector<std::string> files = {};
};

// gtest calls this to print a failing parameter, so a case shows as its name rather than as raw
// bytes.
void PrintTo(const WordsCase& c, std::ostream* out) {
  *out << c.name;
}

class TakeOptionsTest : public ::testing::TestWithParam<WordsCase> {};

// Each case starts from a new file system and new settings, so no file or setting carries over
// from one case to the next.
TEST_P(TakeOptionsTest, WordsGiveTheirOutcomeAndSettings) {
  const WordsCase& c = GetParam();
  MemoryFileSystem files;
  // The folder lets "dir/box.txt" be opened, while paths under the missing "nowhere" fail with
  // output_failed.
  files.add_directory("dir");
  RunSettings settings;
  std::vector<std::string> words = c.words;
  // parse_words treats the first word as the program's own path and never reads it as an option.
  words.insert(words.begin(), "QUIPLET.EXE");
  // The empty list gives take_options no kept files, so no output is refused for being one of
  // them.
  EXPECT_EQ(take_options(parse_words(words), settings, files, {}), c.outcome);
  EXPECT_EQ(settings.tag_path.shown, c.tag_path);
  EXPECT_EQ(settings.tag_path.as_typed, c.tag_path_as_typed);
  EXPECT_EQ(settings.out_path.shown, c.out_path);
  EXPECT_EQ(settings.bg_name, c.bg_name);
  EXPECT_EQ(settings.fg_name, c.fg_name);
  // Checks only that some file is held, not which one: in
  // EarlierOutputStaysOpenedWhenALaterOneFails, first.txt stays held while out_path names the
  // failed "nowhere/x".
  EXPECT_EQ(settings.out_file != nullptr, c.out_open);
  EXPECT_EQ(settings.ansi_mode, c.ansi_mode);
  // Checks only that the listed files exist; it does not check that no other file was made.
  for (const std::string& name : c.files) {
    EXPECT_TRUE(files.exists(name)) << name;
  }
}

// The last matching word wins, and scanning stops at /?, --help, --version or a failed output. In
// QuestionMarkEndsTheScan, "/Bred" is applied but the "/Fblue" after /? is not.
INSTANTIATE_TEST_SUITE_P(
    Words, TakeOptionsTest,
    ::testing::Values(
        WordsCase{"None", {}, ScanOutcome::go_on},
        WordsCase{.name = "TagPathLoweredAndKeptAsTyped",
                  .words = {"/TMy\\Tags.TXT"},
                  .outcome = ScanOutcome::go_on,
                  .tag_path = "my\\tags.txt",
                  .tag_path_as_typed = "My\\Tags.TXT"},
        WordsCase{.name = "ColoursLowered",
                  .words = {"/FYellow", "/bBLUE"},
                  .outcome = ScanOutcome::go_on,
                  .bg_name = "blue",
                  .fg_name = "yellow"},
        WordsCase{.name = "LaterWordWins",
                  .words = {"/Bred", "/Fwhite", "/Bgreen", "/Tone", "/Ttwo"},
                  .outcome = ScanOutcome::go_on,
                  .tag_path = "two",
                  .tag_path_as_typed = "two",
                  .bg_name = "green",
                  .fg_name = "white"},
        WordsCase{.name = "EmptyValues",
                  .words = {"/T", "/F", "/B"},
                  .outcome = ScanOutcome::go_on,
                  .tag_path = "",
                  .tag_path_as_typed = ""},
        WordsCase{.name = "UnknownWordsPassedOver",
                  .words = {"tags.txt", "-t", "/X", "/", "--colour", "/Bred"},
                  .outcome = ScanOutcome::go_on,
                  .bg_name = "red"},
        WordsCase{.name = "PlainOutput",
                  .words = {"/OOut.TXT"},
                  .outcome = ScanOutcome::go_on,
                  .out_path = "out.txt",
                  .out_open = true,
                  .files = {"out.txt"}},
        WordsCase{.name = "AnsiStaysOnAfterPlain",
                  .words = {"/Aa.ans", "/Ob.txt"},
                  .outcome = ScanOutcome::go_on,
                  .out_path = "b.txt",
                  .out_open = true,
                  .ansi_mode = true,
                  .files = {"a.ans", "b.txt"}},
        WordsCase{.name = "OutputIntoAFolder",
                  .words = {"/Odir/box.txt"},
                  .outcome = ScanOutcome::go_on,
                  .out_path = "dir/box.txt",
                  .out_open = true,
                  .files = {"dir/box.txt"}},
        WordsCase{.name = "OutputThatCannotBeOpenedStopsTheScan",
                  .words = {"/Onowhere/box.txt", "/Bred"},
                  .outcome = ScanOutcome::output_failed,
                  .out_path = "nowhere/box.txt"},
        WordsCase{.name = "EmptyOutputPath",
                  .words = {"/A", "/Bred"},
                  .outcome = ScanOutcome::output_failed,
                  .ansi_mode = true},
        WordsCase{.name = "EarlierOutputStaysOpenedWhenALaterOneFails",
                  .words = {"/Ofirst.txt", "/Onowhere/x"},
                  .outcome = ScanOutcome::output_failed,
                  .out_path = "nowhere/x",
                  .out_open = true,
                  .files = {"first.txt"}},
        WordsCase{.name = "QuestionMarkEndsTheScan",
                  .words = {"/Bred", "/?", "/Fblue"},
                  .outcome = ScanOutcome::show_usage,
                  .bg_name = "red"},
        WordsCase{.name = "HelpAndItsLongerForms",
                  .words = {"/HELPME"},
                  .outcome = ScanOutcome::show_usage},
        WordsCase{.name = "ShorterThanHelpIsPassedOver",
                  .words = {"/hel", "/H"},
                  .outcome = ScanOutcome::go_on},
        WordsCase{
            .name = "GnuHelp", .words = {"--HELP", "/Oout.txt"}, .outcome = ScanOutcome::show_help},
        WordsCase{.name = "GnuHelpOnlyWhole", .words = {"--helpme"}, .outcome = ScanOutcome::go_on},
        WordsCase{.name = "CheckIsPassedOverByTheScan",
                  .words = {"--check", "/Tx"},
                  .outcome = ScanOutcome::go_on,
                  .tag_path = "x",
                  .tag_path_as_typed = "x"},
        WordsCase{.name = "VersionAfterOtherWords",
                  .words = {"/Tx", "--Version", "/?"},
                  .outcome = ScanOutcome::show_version,
                  .tag_path = "x",
                  .tag_path_as_typed = "x"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return info.param.name; });

// An ending word is answered alone only when no /O or /A word comes before it and no earlier /?
// already ended the reading. "--versions" counts only as an unknown word.
TEST(GnuWordAlone, IsTheWordThatEndsTheScanWhenNoOutputFileComesBefore) {
  const struct {
    std::vector<std::string> words;
    ScanOutcome outcome;
  } cases[] = {
      {{"q", "--version"}, ScanOutcome::show_version},
      {{"q", "/Tx", "/Fred", "--HELP", "/Oout.txt"}, ScanOutcome::show_help},
      {{"q", "/Oout.txt", "--version"}, ScanOutcome::go_on},
      {{"q", "/Aout.ans", "--help"}, ScanOutcome::go_on},
      {{"q", "/?", "--version"}, ScanOutcome::go_on},
      {{"q", "--versions"}, ScanOutcome::go_on},
      {{"q"}, ScanOutcome::go_on},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gnu_word_alone(parse_words(c.words)), c.outcome) << ::testing::PrintToString(c.words);
  }
}

// /T words are read only up to the first ending word, and the last one read wins. Letter case is
// ignored on the option letter, so "/tTwo.TXT" gives as_typed "Two.TXT" and shown "two.txt".
TEST(ParseWords, TagPathIsTheLastBeforeAWordThatEndsTheReading) {
  EXPECT_EQ(parse_words({"q"}).tag_path.as_typed, "TAGLINES.TXT");
  EXPECT_EQ(parse_words({"q", "/TOne", "/tTwo.TXT"}).tag_path.as_typed, "Two.TXT");
  EXPECT_EQ(parse_words({"q", "/TOne", "/tTwo.TXT"}).tag_path.shown, "two.txt");
  EXPECT_EQ(parse_words({"q", "/TOne", "/?", "/TTwo"}).tag_path.as_typed, "One");
  EXPECT_EQ(parse_words({"q", "/TOne", "--version", "/TTwo"}).tag_path.as_typed, "One");
}

// A check opens no output, so it must be known before any is opened; the
// words that end the reading win over it wherever they stand.
TEST(CheckRequested, WhenTheWordStandsAndNoWordEndsTheScan) {
  // The second column is what check_requested should return for that word list.
  const struct {
    std::vector<std::string> words;
    bool check;
  } cases[] = {
      {{"q", "--check"}, true},
      {{"q", "/Tx", "--CHECK", "/Oout.txt"}, true},
      {{"q", "--checks"}, false},
      {{"q", "/check"}, false},
      {{"q"}, false},
      {{"q", "--check", "/?"}, false},
      {{"q", "--help", "--check"}, false},
      {{"q", "--check", "--version"}, false},
      {{"--check"}, false},  // the program's own path is never a word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_requested(parse_words(c.words)), c.check) << testing::PrintToString(c.words);
  }
}

// --check wins over --print, and so do the words that end the reading; a
// run that prints opens none of its /O and /A files.
TEST(PrintRequested, WhenTheWordStandsAndNeitherACheckNorAnEndingWordDoes) {
  // asks_for_output_file is true only in the case with /O and no --print, so --print anywhere
  // cancels every /O and /A.
  const struct {
    std::vector<std::string> words;
    bool print;
    bool output_file;
  } cases[] = {
      {{"q", "--print"}, true, false},
      {{"q", "/Obox.txt", "--PRINT", "/Abox.ans"}, true, false},
      {{"q", "/Obox.txt"}, false, true},
      {{"q", "--print", "--check"}, false, false},
      {{"q", "--print", "/?"}, false, false},
      {{"q", "--version", "--print"}, false, false},
      {{"q", "--printed"}, false, false},
  };
  for (const auto& c : cases) {
    // Parsed once so both helpers judge the same CommandLine.
    const CommandLine line = parse_words(c.words);
    EXPECT_EQ(print_requested(line), c.print) << testing::PrintToString(c.words);
    EXPECT_EQ(asks_for_output_file(line), c.output_file) << testing::PrintToString(c.words);
  }
}

// /A comes before --print here, yet ansi_mode stays false and neither file is made, so --print
// cancels output words on either side of it.
TEST(PrintRequested, OpensNoOutputFile) {
  MemoryFileSystem files;
  RunSettings settings;
  EXPECT_EQ(
      take_options(parse_words({"q", "/Abox.ans", "--print", "/Obox.txt"}), settings, files, {}),
      ScanOutcome::go_on);
  // out_file stays null because --print stops /O from opening anything, even though /O comes last.
  EXPECT_EQ(settings.out_file, nullptr);
  EXPECT_FALSE(settings.ansi_mode);
  EXPECT_FALSE(files.exists("box.ans"));
  EXPECT_FALSE(files.exists("box.txt"));
}

// A bare --color means always, and values are matched without regard to case. An unknown value is
// kept in unknown_color_when and leaves color_when at the last valid setting. A later valid word
// clears an earlier unknown one; "--color=" keeps the empty string, and "--colors" is passed over.
TEST(ColorWhen, TheLastColorWordDecidesAndAnUnknownValueIsKept) {
  const struct {
    std::vector<std::string> words;
    ColorWhen when;
    std::optional<std::string> unknown;
  } cases[] = {
      {{"q"}, ColorWhen::automatic, {}},
      {{"q", "--color"}, ColorWhen::always, {}},
      {{"q", "--color=always"}, ColorWhen::always, {}},
      {{"q", "--COLOR=Never"}, ColorWhen::never, {}},
      {{"q", "--color=never", "--color=auto"}, ColorWhen::automatic, {}},
      {{"q", "--color=never", "--color"}, ColorWhen::always, {}},
      {{"q", "--color=sometimes"}, ColorWhen::automatic, "sometimes"},
      {{"q", "--color="}, ColorWhen::automatic, ""},
      {{"q", "--color=Sometimes", "--color=never"}, ColorWhen::never, {}},
      {{"q", "--color=never", "--color=yes"}, ColorWhen::never, "yes"},
      {{"q", "--colors"}, ColorWhen::automatic, {}},
  };
  for (const auto& c : cases) {
    // Both fields come from parse_words alone; no options are taken to read them.
    const CommandLine line = parse_words(c.words);
    EXPECT_EQ(line.color_when, c.when) << testing::PrintToString(c.words);
    EXPECT_EQ(line.unknown_color_when, c.unknown) << testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace quiplet
