/*
 * Drives run_quiplet end to end on an in-memory console, file system, clock, environment and pair
 * of standard streams. Each test then checks the exit status, the bytes that reached standard
 * output and standard error, the screen cells left behind and which files were made, emptied or
 * kept. RunTest builds one such machine holding TAGLINES.TXT, and its run helper puts the program
 * name in front of the words, so a test passes only the user's words. Parameterised suites list
 * failing words with the exact message and the stream it lands on. PrintTest reuses the machine
 * for --print with a detached console and a UTF-8 pipe, and several tests build a second machine
 * with the same clock to compare its /O file with what the first run wrote.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/terminal_text.h"
#include "driver/usage.h"
#include "platform/crlf_writer.h"
#include "present/title.h"
#include "source/random.h"
#include "testing/console/memory_console.h"
#include "testing/platform/cp437_text.h"
#include "testing/platform/memory_default_places.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

// Three CRLF lines; the record expected in quiplet.cfg after a first run and the box's counts
// depend on this exact text, and second machines are given the same bytes.
const std::string TAGS = "alpha\r\nbeta\r\ngamma\r\n";

/// One in-memory machine: a folder with TAGLINES.TXT, a console, a clock.
class RunTest : public ::testing::Test {
 protected:
  // Every test starts with the default tagline file present; a test that needs other contents adds
  // the same name again before running.
  RunTest() { files.add_file("TAGLINES.TXT", TAGS); }

  // Takes the words by value so that the program name can be inserted in front, as the first
  // command-line word; out_colors is left at its default of none.
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "quiplet");
    Surroundings s{console, files, clock, environment, out, err, places};
    return run_quiplet(parse_words(words), s);
  }

  // The usage text with CRLF line ends, as a failing run that is not --print writes it to a stream
  // that shows no glyphs.
  std::string usage() const {
    std::string text;
    append_crlf(text, usage_text());
    return text;
  }

  MemoryConsole console;
  MemoryFileSystem files;
  // Looks in the same file system as the run, so the default places and the current directory
  // share one set of files.
  MemoryDefaultPlaces places{files};
  // Starts at a fixed second and does not advance on its own, so the line drawn and the record
  // written are the same on every run.
  ManualClock clock{1000};
  MemoryEnvironment environment;
  MemoryStream out;
  MemoryStream err;
};

TEST_F(RunTest, NoWordsShowsTheBoxAndEscEndsWithCursorBack) {
  // A single Esc ends the wait; keys_read of one shows that no other key was consumed.
  console.keys = {Key::esc};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console.keys_read, 1);
  EXPECT_EQ(console.cursor, CursorShape::normal);
  // Top edge of the box on row 5 at column 26 (white on cyan by default).
  EXPECT_EQ(console.screen().at(26, 5).ch, 0xDA);
  EXPECT_EQ(console.screen().at(26, 5).attr, 0x3F);
  // Row 17's text holds the 49-character prompt starting at index 15.
  EXPECT_EQ(console.screen().row_text(17).substr(15, 49),
            "Press Enter for another tagline or Esc to exit...");
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(err.bytes, "");
  // The first run leaves its record behind.
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

TEST_F(RunTest, EnterDrawsAgainAndOtherKeysArePassedOver) {
  // Keys other than Enter and Esc are read and ignored, so all five keys are consumed before Esc
  // ends the run.
  console.keys = {Key::other, Key::other, Key::enter, Key::other, Key::esc};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console.keys_read, 5);
}

// The clock stands still while Enter is pressed again and again: each pass
// shows the draw of the next second, as if a second had gone by.
TEST_F(RunTest, EnterShowsTheNextSecondsDrawEvenWithinOneSecond) {
  // Fifty distinct lines, so that the picks for successive seeds can be told apart on the screen.
  constexpr uint16_t LINES = 50;
  std::string tags;
  for (int line = 1; line <= LINES; ++line) {
    tags += "tagline " + std::to_string(line) + "\r\n";
  }
  files.add_file("TAGLINES.TXT", tags);
  // A console that notes the tagline row each time the prompt waits.
  class Noting : public MemoryConsole {
   public:
    // Notes row 7 before handing out each key, so entry i is what the screen showed before the
    // i-th key: the first draw, then one entry per Enter.
    Key read_key() override {
      shown.push_back(screen().row_text(7));
      return MemoryConsole::read_key();
    }
    std::vector<std::string> shown;
  } noting;
  noting.keys = {Key::enter, Key::enter, Key::enter, Key::esc};
  Surroundings s{noting, files, clock, environment, out, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);
  ASSERT_EQ(noting.shown.size(), 4u);
  // The clock never moves during the run, so the first draw is seeded by now and each Enter adds
  // one to the seed.
  const uint32_t now = clock.now_seconds();
  for (uint32_t pass = 0; pass < 4; ++pass) {
    // The seed is cut to 16 bits, as the cast shows, before being given to pick_line with the line
    // count.
    const uint16_t pick = pick_line(static_cast<uint16_t>(now + pass), LINES);
    // The space after the number keeps, for example, "tagline 1" from matching inside "tagline
    // 12".
    EXPECT_NE(noting.shown[pass].find("tagline " + std::to_string(pick) + " "), std::string::npos)
        << "pass " << pass << ": " << noting.shown[pass];
  }
}

TEST_F(RunTest, HiddenCursorDuringTheWait) {
  // A console whose first key read checks the cursor.
  class Watching : public MemoryConsole {
   public:
    // Captures the cursor shape at the moment the run waits for a key, then ends the run; the
    // later check shows that the run restores the normal shape afterwards.
    Key read_key() override {
      seen = cursor;
      return Key::esc;
    }
    CursorShape seen = CursorShape::normal;
  } watching;
  Surroundings s{watching, files, clock, environment, out, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);
  EXPECT_EQ(watching.seen, CursorShape::hidden);
  EXPECT_EQ(watching.cursor, CursorShape::normal);
}

// One set of failing words: a colour message and the usage text go to standard output, in that
// order, while a file message goes to standard error.
struct Failure {
  const char* name;
  std::vector<std::string> words;
  std::string out_before_usage;  // what precedes the usage text on stdout
  std::string err;
};

class RunFailureTest : public RunTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailureTest, MessageUsageAndStatusOne) {
  const Failure& f = GetParam();
  // A directory named dir exists so that /Tdir meets a directory rather than a missing name.
  files.add_directory("dir");
  // Every failure also leaves the console as it was: normal cursor, normal attribute and no key
  // read.
  EXPECT_EQ(run(f.words), 1);
  EXPECT_EQ(out.bytes, f.out_before_usage + usage());
  EXPECT_EQ(err.bytes, f.err);
  EXPECT_EQ(console.cursor, CursorShape::normal);
  EXPECT_EQ(console.screen().attribute(), console.screen().normal_attribute());
  EXPECT_EQ(console.keys_read, 0);
}

// /? and /help win over a bad colour in either order. File messages show the path lowered, so
// MYTAGS.TXT is reported as mytags.txt. /O with its path as a separate word opens an empty name,
// which fails. With both colours bad only the background is reported, and an output failure stops
// the scan before the later bad colour is seen. A 5000-character path is longer than PATH_CAPACITY
// and is reported whole.
INSTANTIATE_TEST_SUITE_P(
    Messages, RunFailureTest,
    ::testing::Values(
        Failure{"Question", {"/?"}, "", ""}, Failure{"Help", {"/help"}, "", ""},
        Failure{"HelpMe", {"/HELPME"}, "", ""},
        Failure{"BadColourThenQuestion", {"/Bpurple", "/?"}, "", ""},
        Failure{"QuestionThenBadColour", {"/?", "/Bpurple"}, "", ""},
        Failure{"MissingTagFile", {"/TMYTAGS.TXT"}, "", "Cannot find/open mytags.txt\r\n"},
        Failure{"EmptyTagPath", {"/T"}, "", "Cannot find/open \r\n"},
        Failure{"TagPathIsDirectory", {"/Tdir"}, "", "Cannot find/open dir\r\n"},
        Failure{"EmptyOutPath", {"/O"}, "", "Cannot find/open \r\n"},
        Failure{"OutPathAsSeparateWord", {"/O", "out.txt"}, "", "Cannot find/open \r\n"},
        Failure{
            "OutIntoMissingFolder", {"/Anowhere/x.ans"}, "", "Cannot find/open nowhere/x.ans\r\n"},
        Failure{"BadBackground", {"/BPurple"}, "Invalid background color purple\r\n", ""},
        Failure{
            "ForegroundOnlyAsBackground", {"/Byellow"}, "Invalid background color yellow\r\n", ""},
        Failure{"EmptyBackground", {"/B"}, "Invalid background color \r\n", ""},
        Failure{"BadForeground", {"/Fpink"}, "Invalid foreground color pink\r\n", ""},
        Failure{"BothBadOnlyBackgroundReported",
                {"/Fpink", "/Bpurple"},
                "Invalid background color purple\r\n",
                ""},
        Failure{"OverlongColourNamedWhole",
                {"/Flightmagentaxx"},
                "Invalid foreground color lightmagentaxx\r\n",
                ""},
        Failure{"OutputFailureStopsTheScan", {"/O", "/Bpurple"}, "", "Cannot find/open \r\n"},
        Failure{"OverlongTagPath",
                {"/T" + std::string(5000, 'a')},
                "",
                "Cannot find/open " + std::string(5000, 'a') + "\r\n"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST_F(RunTest, UsageTextIsTwentyThreeLinesWithCrLf) {
  EXPECT_EQ(run({"/?"}), 1);
  // The /O and /A line and the /F and /B line run on as one line of 109
  // characters; the colour table's lines have 47.
  std::vector<std::string> lines;
  // Splits on CRLF. from ends just after the last line end, so its equality with the size shows
  // the text ends in CRLF with no trailing fragment.
  size_t from = 0;
  for (size_t at; (at = out.bytes.find("\r\n", from)) != std::string::npos; from = at + 2) {
    lines.push_back(out.bytes.substr(from, at - from));
  }
  EXPECT_EQ(from, out.bytes.size()) << "the text ends with a line end";
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Usage is:");
  EXPECT_EQ(lines[6].size(), 109u);
  // Two runs of 22 \xC4 bytes separated by three spaces; the two terminal tests below look for how
  // this byte is converted.
  EXPECT_EQ(lines[10], std::string(22, '\xC4') + "   " + std::string(22, '\xC4'));
  for (int i = 9; i <= 18; ++i) {
    EXPECT_EQ(lines[i].size(), 47u) << lines[i];
  }
  EXPECT_EQ(lines[22], "See QUIPLET.DOC for complete instructions!");
}

TEST_F(RunTest, UsageOnAUtf8TerminalShowsGlyphs) {
  // A stream marked as a terminal with glyphs gets the usage text converted to UTF-8, so no raw
  // \xC4 byte remains on it.
  MemoryStream terminal(/*glyphs=*/true);
  Surroundings s{console, files, clock, environment, terminal, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_NE(terminal.bytes.find("\xE2\x94\x80\xE2\x94\x80"), std::string::npos);  // ──
  EXPECT_EQ(terminal.bytes.find('\xC4'), std::string::npos);
}

TEST_F(RunTest, UsageOnAPlainTerminalShowsStandIns) {
  // A terminal without glyphs gets ASCII replacements instead: each run of 22 line bytes becomes
  // 22 hyphens.
  MemoryStream terminal(/*glyphs=*/false, /*terminal=*/true);
  Surroundings s{console, files, clock, environment, terminal, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_EQ(terminal.bytes.find('\xC4'), std::string::npos);
  EXPECT_NE(terminal.bytes.find(std::string(22, '-')), std::string::npos);
}

// The usage text is as long as a PC screen: on the terminal that shows it,
// the failure's message comes again below it, so that it is still in
// sight at the prompt. Nothing is written twice anywhere else.
TEST_F(RunTest, TheMessageComesAgainBelowTheUsageOnTheTerminalThatShowsIt) {
  // Each standard stream goes to a file, to the terminal or to a second terminal. The message is
  // repeated below the usage text only when both streams are terminals with the same number.
  enum class Where { file, terminal, other_terminal };
  const struct {
    const char* name;
    std::vector<std::string> words;
    Where out;
    Where err;
    std::string out_bytes;  // the usage text stands for itself as "U"
    std::string err_bytes;
  } cases[] = {
      {"file message, one terminal",
       {"/Tmissing.txt"},
       Where::terminal,
       Where::terminal,
       "U",
       "Cannot find/open missing.txt\r\nCannot find/open missing.txt\r\n"},
      {"file message, output to a file",
       {"/Tmissing.txt"},
       Where::file,
       Where::terminal,
       "U",
       "Cannot find/open missing.txt\r\n"},
      {"file message, errors to a file",
       {"/Tmissing.txt"},
       Where::terminal,
       Where::file,
       "U",
       "Cannot find/open missing.txt\r\n"},
      {"file message, two terminals",
       {"/Tmissing.txt"},
       Where::terminal,
       Where::other_terminal,
       "U",
       "Cannot find/open missing.txt\r\n"},
      {"colour message on the terminal",
       {"/Bpurple"},
       Where::terminal,
       Where::terminal,
       "Invalid background color purple\r\nUInvalid background color purple\r\n",
       ""},
      {"colour message into a file",
       {"/Bpurple"},
       Where::file,
       Where::terminal,
       "Invalid background color purple\r\nU",
       ""},
      {"no message", {"/?"}, Where::terminal, Where::terminal, "U", ""},
      {"cache message, one terminal",
       {},
       Where::terminal,
       Where::terminal,
       "U",
       "Error creating QUIPLET.CFG\r\nError creating QUIPLET.CFG\r\n"},
  };
  // Set for every case, but only the run with no words gets as far as the cache, and a QUIPLET
  // folder that does not exist makes the cache impossible to create.
  environment.variables["QUIPLET"] = "c:\\nowhere";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument of MemoryStream marks the stream as a terminal; a file gets false.
    out = MemoryStream(false, c.out != Where::file);
    err = MemoryStream(false, c.err != Where::file);
    // Both terminals have number 1 unless err is given number 2, which makes them two different
    // terminals, so nothing is repeated.
    err.terminal_number = c.err == Where::other_terminal ? 2 : 1;
    EXPECT_EQ(run(c.words), 1);
    // The usage text is written through the same kind of stream, so the expected bytes carry
    // whatever conversion that stream applies.
    MemoryStream usage_alone(false, c.out != Where::file);
    OwnTextSink(usage_alone).write(usage_text());
    std::string expected_out = c.out_bytes;
    // Puts those bytes in place of the single U, so a colour message shows before the usage text
    // and, on one terminal, again after it.
    expected_out.replace(expected_out.find('U'), 1, usage_alone.bytes);
    EXPECT_EQ(out.bytes, expected_out);
    EXPECT_EQ(err.bytes, c.err_bytes);
  }
}

TEST_F(RunTest, VersionPrintsTheTitleLineAsUnixText) {
  // --version wins over the colour and the /? around it, exits 0 and ends its line with a bare
  // line feed rather than CRLF.
  EXPECT_EQ(run({"/Bred", "--version", "/?"}), 0);
  EXPECT_EQ(out.bytes, std::string(TITLE_LINE) + "\n");
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

TEST_F(RunTest, GnuHelpIsTheUsageTextAsUnixTextWithStatusZero) {
  // The usage text followed by the --check and --print entries, all with LF line ends; the bad
  // colour and the /? around --help change neither this text nor the status of 0.
  const std::string unix_text =
      std::string(usage_text()) +
      "\nquiplet [/Td:\\path\\tagfile] --check\n"
      "       lists each line of tagfile that cannot be shown whole or not as\n"
      "       written (no PC glyph, bytes not UTF-8, control characters, empty),\n"
      "       then counts and the encoding read; status 0 when all is well,\n"
      "       1 when something is listed, 2 when the file or report fails\n"
      "quiplet [/Td:\\path\\tagfile] [/Fcolor] [/Bcolor] --print "
      "[--color[=WHEN]]\n"
      "       writes the box once to standard output as text, for a mail\n"
      "       signature or a greeting; /O and /A are passed over; colour codes\n"
      "       when WHEN is always, none when never, and by default (auto) when\n"
      "       standard output is a terminal with colours and NO_COLOR is unset\n";
  EXPECT_EQ(run({"/Bpurple", "--help", "/?"}), 0);
  EXPECT_EQ(out.bytes, unix_text);
  EXPECT_EQ(console.cursor, CursorShape::normal);

  // The third argument marks the locale as UTF-8. The help text is then converted byte by byte
  // from code page 437, line feeds stay as they are, and no CR appears.
  out = MemoryStream(false, false, true);
  EXPECT_EQ(run({"--help"}), 0);
  std::string utf8_text;
  for (char c : unix_text) {
    utf8_text += c == '\n' ? std::string("\n") : cp437_to_utf8(std::string(1, c));
  }
  EXPECT_EQ(out.bytes, utf8_text);
  EXPECT_EQ(out.bytes.find('\r'), std::string::npos);
}

TEST_F(RunTest, ControlBytesOfTheUsersWordsAreShownNotObeyedOnATerminal) {
  // A title-setting sequence: an ESC byte, text and a BEL byte. In a file the word appears byte
  // for byte; on a terminal, with or without glyphs, ESC and BEL must not reach it while the
  // visible text still does.
  const std::string title = "\x1b]2;pwned\x07";
  const struct {
    const char* name;
    std::vector<std::string> words;
    // The stream the message lands on: colour messages go to out, path messages go to err.
    MemoryStream& stream;
    std::string file_bytes;
  } cases[] = {
      {"colour", {"/B" + title}, out, "Invalid background color " + title + "\r\n"},
      {"path", {"/T" + title}, err, "Cannot find/open " + title + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    out = MemoryStream();
    err = MemoryStream();
    EXPECT_EQ(run(c.words), 1);
    // Only the message is compared as a prefix, since in the colour case the usage text follows it
    // on the same stream.
    EXPECT_EQ(c.stream.bytes.substr(0, c.file_bytes.size()), c.file_bytes);

    for (bool glyphs : {false, true}) {
      out = MemoryStream(glyphs, true);
      err = MemoryStream(glyphs, true);
      EXPECT_EQ(run(c.words), 1);
      const std::string& shown = c.stream.bytes;
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
      EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
      EXPECT_NE(shown.find("]2;pwned"), std::string::npos) << shown;
    }
  }
}

TEST_F(RunTest, AnsiFileDefaultsFollowNoColorAloneNotTheTerminal) {
  // A black-and-white terminal would pick the monochrome defaults for the
  // screen; the file takes the colour set unless the user declines colour.
  for (bool declined : {false, true}) {
    // MODE_BW80 gives the screen its monochrome defaults, yet the /A file still takes the colour
    // escape unless NO_COLOR is set.
    for (int mode : {MODE_BW80, MODE_COLOR80}) {
      MemoryConsole terminal(mode);
      // A local environment shadows the member, so each pass starts with NO_COLOR unset unless
      // declined sets it.
      MemoryEnvironment environment;
      if (declined) {
        environment.variables["NO_COLOR"] = "1";
      }
      files.add_file("TAGLINES.TXT", "Thirty characters, all of them\n");
      Surroundings s{terminal, files, clock, environment, out, err, places};
      EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Aout.ans"}), s), 0);
      const std::string written = files.contents("out.ans");
      EXPECT_NE(written.find(declined ? "\x1b[40;37;1m" : "\x1b[46;37;1m"), std::string::npos)
          << "mode " << mode << (declined ? " NO_COLOR" : "");
    }
  }
}

TEST_F(RunTest, FailedRunLeavesAnExistingOutputWholeAndTakesANewOneAway) {
  files.add_file("a.txt", "old contents");
  // The bad colour fails after both outputs are open: a.txt, which existed, keeps its bytes, and
  // b.txt, which the run made, is taken away.
  EXPECT_EQ(run({"/Oa.txt", "/Ob.txt", "/Bpurple"}), 1);
  EXPECT_EQ(files.contents("a.txt"), "old contents");
  EXPECT_FALSE(files.has_name("b.txt"));
}

// The earlier output is emptied before the last one is written: when both
// are one file, the box is what it keeps.
TEST_F(RunTest, EarlierOutputsAreEmptiedBeforeTheBoxIsWritten) {
  files.add_file("a.txt", "old contents");
  // same.txt is a second name for a.txt's file.
  files.add_hard_link("a.txt", "same.txt");
  EXPECT_EQ(run({"/Oa.txt", "/Onew.txt"}), 0);
  // a.txt was an earlier output and was emptied; the box, which contains "Number", went to
  // new.txt.
  EXPECT_EQ(files.contents("a.txt"), "");
  EXPECT_NE(files.contents("new.txt").find("Number"), std::string::npos);
  // This time new.txt is the earlier output and same.txt the last. The emptying comes first, so
  // a.txt, the same file as same.txt, ends up holding the box.
  EXPECT_EQ(run({"/Onew.txt", "/Osame.txt"}), 0);
  EXPECT_EQ(files.contents("new.txt"), "");
  EXPECT_NE(files.contents("a.txt").find("Number"), std::string::npos);
}

TEST_F(RunTest, OutputGoesToTheLastFileAndAnsiStaysOn) {
  EXPECT_EQ(run({"/Aa.txt", "/Ob.txt", "/Fyellow", "/Bblue"}), 0);
  EXPECT_EQ(files.contents("a.txt"), "");
  const std::string b = files.contents("b.txt");
  EXPECT_NE(b.find("\x1b[44;33;1m"), std::string::npos);
  // A box written to a file starts with two empty CRLF lines.
  EXPECT_EQ(b.substr(0, 4), "\r\n\r\n");
  // The screen is cleared and nothing else is drawn; no key is awaited.
  EXPECT_EQ(console.keys_read, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console.screen().row_text(row), std::string(80, ' '));
  }
  // attribute() is left at the value the run set from /F and /B, while the cleared cells hold a
  // different attribute.
  EXPECT_EQ(console.screen().attribute(), 0x1E);
  EXPECT_EQ(console.screen().at(1, 1).attr, 0x07);
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

TEST_F(RunTest, PlainOutputHasNoEscape) {
  // Without /A no ESC byte is written, and the file ends with CRLF.
  EXPECT_EQ(run({"/Oout.txt"}), 0);
  const std::string file = files.contents("out.txt");
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

TEST_F(RunTest, LaterWordsOverrideEarlierOnes) {
  // Later /B and /F words replace earlier ones. A bare name, /H and /hel do not stop the run, and
  // the default tagline file is still used.
  EXPECT_EQ(run({"/Bred", "/Bblue", "/FYellow", "tags.txt", "/H", "/hel", "/Aout.ans"}), 0);
  EXPECT_NE(files.contents("out.ans").find("\x1b[44;33;1m"), std::string::npos);
}

TEST_F(RunTest, TagPathIsLoweredBeforeUse) {
  files.add_file("mine.txt", "only\n");
  // The /T path is lowered, so MINE.TXT opens mine.txt; with its one line the box reads "Number 1
  // of 1".
  EXPECT_EQ(run({"/TMINE.TXT", "/Oout.txt"}), 0);
  EXPECT_NE(files.contents("out.txt").find("only"), std::string::npos);
  EXPECT_NE(files.contents("out.txt").find("Number 1 of 1"), std::string::npos);
}

TEST_F(RunTest, DefaultColoursFollowTheVideoMode) {
  struct Case {
    int mode;
    uint8_t attr;
  };
  // Modes 0 and 2 give one default attribute and modes 3, 7 and 64 the other; the top edge cell of
  // the box shows which was chosen.
  for (Case c : {Case{0, 0x0F}, Case{2, 0x0F}, Case{3, 0x3F}, Case{7, 0x3F}, Case{64, 0x3F}}) {
    MemoryConsole mode_console(c.mode);
    Surroundings s{mode_console, files, clock, environment, out, err, places};
    EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);
    EXPECT_EQ(mode_console.screen().at(26, 5).attr, c.attr) << "mode " << c.mode;
  }
}

TEST_F(RunTest, CacheFailuresAreReported) {
  // A read-only cache cannot be opened for its update. The run fails with the opening message and
  // the usage text before reading a single byte of the tagline file.
  files.add_file("quiplet.cfg", "000000200000003").read_only = true;
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Error opening QUIPLET.CFG\r\n");
  EXPECT_EQ(out.bytes, usage());
  EXPECT_EQ(files.entry("TAGLINES.TXT")->bytes_read, 0u);

  err.bytes.clear();
  out.bytes.clear();
  // The cache is now sought in a QUIPLET folder that does not exist, where it cannot be created.
  environment.variables["QUIPLET"] = "c:\\nowhere";
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Error creating QUIPLET.CFG\r\n");
  EXPECT_EQ(out.bytes, usage());
}

// The count is only a speed-up: a run from a directory the user may not
// write is counted without a cache. Where QUIPLET chose the place, or
// something other than a permission stands in the way, the run still fails.
TEST_F(RunTest, CurrentDirectoryClosedToTheUserCountsWithoutACache) {
  // Detached, so the box goes to standard output and no key is awaited.
  console.detached = true;
  files.add_directory("/usr/share/quiplet");
  files.add_file("/usr/share/quiplet/TAGLINES.TXT", TAGS);
  // The current directory, named by the empty path, is closed to the user.
  files.protect_directory("");
  EXPECT_EQ(run({"/T/usr/share/quiplet/TAGLINES.TXT"}), 0);
  EXPECT_EQ(err.bytes, "");
  EXPECT_NE(out.bytes.find("alpha"), std::string::npos) << out.bytes;
  EXPECT_FALSE(files.has_name("quiplet.cfg"));

  // A cache someone else left there, which the user may not write, is
  // passed over the same way.
  files.add_file("quiplet.cfg", "000000990000005").read_only = true;
  out.bytes.clear();
  EXPECT_EQ(run({"/T/usr/share/quiplet/TAGLINES.TXT"}), 0);
  EXPECT_EQ(err.bytes, "");
  // The read-only record is neither used for writing nor changed.
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000990000005");

  files.protect_directory("/usr/share/quiplet");
  // Once QUIPLET names the protected folder, failing to create the cache there ends the run.
  environment.variables["QUIPLET"] = "/usr/share/quiplet";
  EXPECT_EQ(run({"/T/usr/share/quiplet/TAGLINES.TXT"}), 1);
  EXPECT_EQ(err.bytes, "Error creating QUIPLET.CFG\r\n");

  err.bytes.clear();
  // The name joins QUIPLET's path and the cache name with a backslash, and the run finds the cache
  // under that name. Because it is read-only, the run fails on opening it.
  files.add_file("/usr/share/quiplet\\quiplet.cfg", "000000990000005").read_only = true;
  EXPECT_EQ(run({"/T/usr/share/quiplet/TAGLINES.TXT"}), 1);
  EXPECT_EQ(err.bytes, "Error opening QUIPLET.CFG\r\n");
}

TEST_F(RunTest, NothingToDrawEndsWithAMessage) {
  // An empty file, a file without a line end and a file whose only line has 75 characters each
  // leave nothing to draw, and the message names the file as given.
  for (const std::string& text :
       {std::string(), std::string("no line end"), std::string(75, 'x') + "\n"}) {
    // A fresh machine for each text, so no record from an earlier pass is reused.
    MemoryFileSystem fs;
    fs.add_file("t.txt", text);
    MemoryStream o;
    MemoryStream e;
    MemoryConsole c;
    MemoryDefaultPlaces fs_places{fs};
    Surroundings s{c, fs, clock, environment, o, e, fs_places};
    EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Tt.txt"}), s), 1) << text;
    EXPECT_EQ(e.bytes, "No tagline can be drawn from t.txt\r\n");
    EXPECT_EQ(o.bytes, usage());
    EXPECT_EQ(c.cursor, CursorShape::normal);
  }
}

TEST_F(RunTest, WithoutATerminalTheBoxGoesToStandardOutputAsInAFile) {
  // With a detached console the box goes to standard output exactly as /O writes it into a file.
  // The second machine checks this using the same unmoving clock, so both runs draw the same line.
  console.detached = true;
  EXPECT_EQ(run({}), 0);
  MemoryConsole other;
  MemoryFileSystem fs;
  fs.add_file("TAGLINES.TXT", TAGS);
  MemoryStream o;
  MemoryStream e;
  MemoryDefaultPlaces fs_places{fs};
  Surroundings s{other, fs, clock, environment, o, e, fs_places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Oout.txt"}), s), 0);
  EXPECT_EQ(out.bytes, fs.contents("out.txt"));
  EXPECT_EQ(console.keys_read, 0);
}

TEST_F(RunTest, WithoutATerminalInAUtf8LocaleTheBoxIsUtf8Text) {
  // A code-page-437 tagline with an accent, a line-drawing piece and an
  // escape byte: each must reach the reader as its glyph.
  const std::string tags = "caf\x82 \xC4 \x1B[2J\r\n";
  console.detached = true;
  files.add_file("TAGLINES.TXT", tags);
  // Not a terminal, but in a UTF-8 locale, so the box's bytes are converted rather than copied.
  MemoryStream pipe(/*glyphs=*/false, /*terminal=*/false, /*utf8_locale=*/true);
  Surroundings s{console, files, clock, environment, pipe, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);

  MemoryConsole other;
  MemoryFileSystem fs;
  fs.add_file("TAGLINES.TXT", tags);
  MemoryStream o;
  MemoryDefaultPlaces fs_places{fs};
  Surroundings file_run{other, fs, clock, environment, o, err, fs_places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Oout.txt"}), file_run), 0);
  std::string expected;
  // Expected text: the /O file with CRs dropped and every other byte replaced by its code-page 437
  // glyph, line feeds kept.
  for (char c : fs.contents("out.txt")) {
    if (c != '\r') {
      expected += c == '\n' ? std::string("\n") : std::string(cp437_glyph(static_cast<uint8_t>(c)));
    }
  }
  EXPECT_EQ(pipe.bytes, expected);
  EXPECT_NE(pipe.bytes.find("caf\xC3\xA9 \xE2\x94\x80 \xE2\x86\x90[2J"), std::string::npos);
  // No control byte but the line feed survives, so the tagline's escape cannot act on whatever
  // shows the pipe's text.
  for (char c : pipe.bytes) {
    EXPECT_FALSE(static_cast<uint8_t>(c) < 0x20 && c != '\n') << "control byte " << int{c};
  }
}

TEST_F(RunTest, UsageToAPipeKeepsItsBytesInAUtf8Locale) {
  MemoryStream pipe(/*glyphs=*/false, /*terminal=*/false, /*utf8_locale=*/true);
  Surroundings s{console, files, clock, environment, pipe, err, places};
  // Unlike the box, the usage text going to a pipe keeps its code-page 437 bytes and CRLF even in
  // a UTF-8 locale.
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_EQ(pipe.bytes, usage());
}

TEST_F(RunTest, OutputThatIsTheTaglineFileIsRefusedBeforeItChanges) {
  files.add_file("tags.txt", "one\n");
  // second.txt is another name for tags.txt.
  files.add_hard_link("tags.txt", "second.txt");
  // The output is the default tagline file named in another case, or another name of the /T file
  // with the words in either order. Each is refused with a Cannot find/open message, and neither
  // file changes.
  const std::vector<std::string> cases[] = {
      {"/Otaglines.txt"},
      {"/Ttags.txt", "/Osecond.txt"},
      {"/Osecond.txt", "/TTAGS.TXT"},
  };
  for (const std::vector<std::string>& words : cases) {
    SCOPED_TRACE(words[0]);
    err.bytes.clear();
    EXPECT_EQ(run(words), 1);
    EXPECT_EQ(err.bytes.rfind("Cannot find/open ", 0), 0u) << err.bytes;
    EXPECT_EQ(files.contents("TAGLINES.TXT"), TAGS);
    EXPECT_EQ(files.contents("tags.txt"), "one\n");
  }
}

// Before any cache exists, an output under the cache's name is made by the
// scan, and the record written after the count would land in the box.
TEST_F(RunTest, OutputThatBecameTheNewCacheIsRefused) {
  // The name is lowered before it is opened, as the cache's is.
  ASSERT_FALSE(files.exists("quiplet.cfg"));
  // QUIPLET.CFG is lowered to quiplet.cfg, which the scan creates as the cache. The run then
  // refuses it as output, shows the usage text and leaves no file of that name.
  EXPECT_EQ(run({"/AQUIPLET.CFG"}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open quiplet.cfg\r\n");
  EXPECT_EQ(out.bytes, usage());
  EXPECT_FALSE(files.has_name("quiplet.cfg"));
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

struct OwnFileStreamCase {
  const char* name;
  std::vector<std::string> words;
  /// Which streams are the tagline file; the other is a pipe.
  bool out_is_taglines;
  bool err_is_taglines;
  // Whether the console is detached, so that the box would go to standard output instead of the
  // screen.
  bool detached;
  int status;
  std::string out;
  std::string err;
  /// The cache is there but cannot be opened.
  bool cache_unusable = false;
};

// A standard stream that is the tagline file (`>> TAGLINES.TXT`) receives
// nothing; a run whose box would go there fails, naming the file.
TEST_F(RunTest, StandardStreamThatIsTheTaglineFileReceivesNothing) {
  // With both streams on the tagline file nothing can be reported, so both stay empty. A screen
  // run writes nothing to standard output and succeeds. A message for standard error is dropped
  // when that stream is the tagline file, while standard output still gets its colour message and
  // usage text.
  const OwnFileStreamCase cases[] = {
      {"BoxWouldGoThere", {}, true, false, true, 1, "", "Cannot find/open TAGLINES.TXT\r\n"},
      {"BothStreams", {}, true, true, true, 1, "", ""},
      {"ScreenRun", {}, true, false, false, 0, "", ""},
      {"OutputRefused",
       {"/Otaglines.txt"},
       true,
       false,
       true,
       1,
       "",
       "Cannot find/open taglines.txt\r\n"},
      {"BadColourOnStderrsFile",
       {"/Fpurple"},
       false,
       true,
       true,
       1,
       "Invalid foreground color purple\r\n" + usage(),
       ""},
      {"CacheFailureOnStderrsFile", {"/Oout.txt"}, false, true, true, 1, usage(), "", true},
  };
  for (const OwnFileStreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.add_file("TAGLINES.TXT", TAGS);
    if (c.cache_unusable) {
      fs.add_file("quiplet.cfg", "000000200000003").read_only = true;
    }
    MemoryConsole screen;
    screen.detached = c.detached;
    screen.keys = {Key::esc};
    MemoryStream o;
    MemoryStream e;
    // identify gives the identity the run compares a stream with; nullopt leaves the stream as a
    // pipe.
    o.file = c.out_is_taglines ? fs.identify("TAGLINES.TXT") : std::nullopt;
    e.file = c.err_is_taglines ? fs.identify("TAGLINES.TXT") : std::nullopt;
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "quiplet");
    MemoryDefaultPlaces fs_places{fs};
    Surroundings s{screen, fs, clock, environment, o, e, fs_places};
    EXPECT_EQ(run_quiplet(parse_words(words), s), c.status);
    EXPECT_EQ(o.bytes, c.out);
    EXPECT_EQ(e.bytes, c.err);
    // In every case the tagline file keeps its bytes and out.txt is not left behind.
    EXPECT_EQ(fs.contents("TAGLINES.TXT"), TAGS);
    EXPECT_FALSE(fs.has_name("out.txt"));
    EXPECT_EQ(screen.cursor, CursorShape::normal);
  }
}

TEST_F(RunTest, StandardOutputThatIsTheCacheGetsNoBox) {
  files.add_file("quiplet.cfg", "000000200000003");
  console.detached = true;
  // Standard output is the cache file itself: the run gets no box out, reports the cache failure
  // and leaves the record unchanged.
  out.file = files.identify("quiplet.cfg");
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(err.bytes, "Error opening QUIPLET.CFG\r\n");
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

TEST_F(RunTest, FailedWriteOfTheOutputFileIsReportedByName) {
  // full.txt fails its writes and shut.txt fails its close; either way the run reports a writing
  // error naming the file.
  files.add_file("full.txt", "").full = true;
  files.add_file("shut.txt", "").close_fails = true;
  for (const char* name : {"full.txt", "shut.txt"}) {
    err.bytes.clear();
    out.bytes.clear();
    EXPECT_EQ(run({std::string("/O") + name}), 1);
    EXPECT_EQ(err.bytes, std::string("Error writing ") + name + "\r\n");
    // The words were right: no usage screen.
    EXPECT_EQ(out.bytes, "");
    EXPECT_EQ(console.cursor, CursorShape::normal);
  }
  // The earlier outputs stay as they were: one there keeps its bytes, and
  // one the run made goes again.
  files.add_file("sig.txt", "-- kept\r\n");
  // sig.txt existed and new.txt was made; after full.txt fails, the first keeps its bytes and the
  // second is removed.
  EXPECT_EQ(run({"/Osig.txt", "/Onew.txt", "/Ofull.txt"}), 1);
  EXPECT_EQ(files.contents("sig.txt"), "-- kept\r\n");
  EXPECT_FALSE(files.has_name("new.txt"));
}

TEST_F(RunTest, RecordWithNothingToDrawIsCountedAgain) {
  // A record with nothing to draw is not trusted: the file is counted again, the box shows three
  // lines, and the record is rewritten.
  files.add_file("quiplet.cfg", "000000200000000");
  EXPECT_EQ(run({"/Oout.txt"}), 0);
  EXPECT_NE(files.contents("out.txt").find("of 3"), std::string::npos);
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

/// A run of --print as the program makes it: no terminal of its own,
/// standard output a pipe of a UTF-8 locale unless told otherwise.
class PrintTest : public RunTest {
 protected:
  // --print runs have no terminal of their own.
  PrintTest() { console.detached = true; }

  // colors sets whether standard output counts as showing colours; it is none unless a test says
  // otherwise.
  int print(std::vector<std::string> words,
            StandardOutputColors colors = StandardOutputColors::none) {
    words.insert(words.begin(), "quiplet");
    Surroundings s{console, files, clock, environment, pipe, err, places};
    s.out_colors = colors;
    return run_quiplet(parse_words(words), s);
  }

  /// The /O file the same words make, turned into UTF-8 text with line
  /// feeds alone.
  std::string as_file_in_utf8(const std::vector<std::string>& words) {
    // A second machine with the same tagline bytes and the shared clock runs /Oout.txt plus the
    // words, and its file is turned into UTF-8 text with LF ends, as --print prints it.
    MemoryConsole other;
    MemoryFileSystem fs;
    fs.add_file("TAGLINES.TXT", files.contents("TAGLINES.TXT"));
    MemoryStream o;
    MemoryStream e;
    MemoryDefaultPlaces fs_places{fs};
    Surroundings s{other, fs, clock, environment, o, e, fs_places};
    std::vector<std::string> file_words = {"quiplet", "/Oout.txt"};
    file_words.insert(file_words.end(), words.begin(), words.end());
    EXPECT_EQ(run_quiplet(parse_words(file_words), s), 0);
    std::string text;
    for (char c : fs.contents("out.txt")) {
      if (c != '\r') {
        text += c == '\n' ? std::string("\n") : std::string(cp437_glyph(static_cast<uint8_t>(c)));
      }
    }
    return text;
  }

  MemoryStream pipe{/*glyphs=*/false, /*terminal=*/false, /*utf8_locale=*/true};
};

TEST_F(PrintTest, TheBoxOfAnOutputFileAsTextAndNoOutputFileOpened) {
  files.add_file("TAGLINES.TXT", "caf\x82 \xC4 \x1B[2J\r\n");
  // --print passes over /O and /A, so the pipe gets the text the /O file would hold and neither
  // file is created.
  EXPECT_EQ(print({"/Oout.txt", "--print", "/Aout.ans"}), 0);
  EXPECT_EQ(pipe.bytes, as_file_in_utf8({}));
  EXPECT_EQ(err.bytes, "");
  EXPECT_FALSE(files.exists("out.txt"));
  EXPECT_FALSE(files.exists("out.ans"));
  // The count is kept as by any run.
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000130000001");
}

struct PrintFailure {
  const char* name;
  std::vector<std::string> words;
  std::string err;
};

class PrintFailureTest : public PrintTest, public ::testing::WithParamInterface<PrintFailure> {};

TEST_P(PrintFailureTest, MessageOnStandardErrorAloneAndStatusOne) {
  const PrintFailure& f = GetParam();
  // An empty file for the EmptyFile case; the other cases fail before it matters.
  files.add_file("empty.txt", "");
  // A --print failure writes only its message to standard error. The pipe stays empty and no usage
  // text follows.
  EXPECT_EQ(print(f.words), 1);
  EXPECT_EQ(pipe.bytes, "");
  EXPECT_EQ(err.bytes, f.err);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PrintFailureTest,
    ::testing::Values(
        PrintFailure{
            "BadForeground", {"--print", "/Fpurple"}, "Invalid foreground color purple\r\n"},
        PrintFailure{
            "BadBackground", {"/Byellow", "--print"}, "Invalid background color yellow\r\n"},
        PrintFailure{"BadColorWhen",
                     {"--print", "--color=sometimes"},
                     "Invalid --color value sometimes\r\n"},
        PrintFailure{"MissingTagFile", {"--print", "/Tnone.txt"}, "Cannot find/open none.txt\r\n"},
        PrintFailure{
            "EmptyFile", {"--print", "/Tempty.txt"}, "No tagline can be drawn from empty.txt\r\n"}),
    [](const ::testing::TestParamInfo<PrintFailure>& info) { return info.param.name; });

TEST_F(PrintTest, FailuresOfOtherRunsKeepTheirUsageText) {
  // /? alongside --print still writes the usage text to standard output with status 1 and nothing
  // to standard error.
  EXPECT_EQ(print({"--print", "/?"}), 1);
  EXPECT_EQ(pipe.bytes, usage());
  EXPECT_EQ(err.bytes, "");
  pipe.bytes.clear();
  // An unknown --color value is met as a bad colour name is.
  EXPECT_EQ(print({"--color=sometimes"}), 1);
  EXPECT_EQ(pipe.bytes, "Invalid --color value sometimes\r\n" + usage());
}

struct ColorCase {
  const char* name;
  std::vector<std::string> words;
  StandardOutputColors terminal;
  bool no_color;
  /// The sequence that opens each row, or "" for none.
  std::string opening;
};

// Names each case in gtest's failure output instead of dumping its fields.
void PrintTo(const ColorCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintColorTest : public PrintTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(PrintColorTest, ColourSequencesAsAnAnsiFileCarriesThem) {
  const ColorCase& c = GetParam();
  if (c.no_color) {
    environment.variables["NO_COLOR"] = "1";
  }
  EXPECT_EQ(print(c.words, c.terminal), 0);
  // Counts ESC bytes; with colour on, five rows each opened and closed make ten.
  const size_t escapes =
      static_cast<size_t>(std::count(pipe.bytes.begin(), pipe.bytes.end(), '\x1b'));
  if (c.opening.empty()) {
    EXPECT_EQ(escapes, 0u) << pipe.bytes;
  } else {
    // Five rows, each opened and closed.
    EXPECT_EQ(escapes, 10u) << pipe.bytes;
    EXPECT_NE(pipe.bytes.find(c.opening), std::string::npos) << pipe.bytes;
  }
}

constexpr auto SHOWN = StandardOutputColors::shown;
constexpr auto NONE = StandardOutputColors::none;

// auto follows the terminal flag unless NO_COLOR is set. always and a bare --color give colour
// even into a pipe, and with NO_COLOR set they take the defaults an /A file takes under NO_COLOR.
// never drops colour even on a colour terminal with /F given.
INSTANTIATE_TEST_SUITE_P(
    Choices, PrintColorTest,
    ::testing::Values(
        ColorCase{"AutoOnAColourTerminal", {"--print"}, SHOWN, false, "\x1b[46;37;1m"},
        ColorCase{"AutoElsewhere", {"--print", "--color=auto"}, NONE, false, ""},
        ColorCase{"AutoWithNoColor", {"--print"}, SHOWN, true, ""},
        ColorCase{"AlwaysIntoAPipe", {"--print", "--color=always"}, NONE, false, "\x1b[46;37;1m"},
        ColorCase{"BareColor",
                  {"--color", "--print", "/Fyellow", "/Bblue"},
                  NONE,
                  false,
                  "\x1b[44;33;1m"},
        ColorCase{"AlwaysWithNoColorTakesItsDefaults",
                  {"--print", "--color"},
                  NONE,
                  true,
                  "\x1b[40;37;1m"},
        ColorCase{
            "NeverOnAColourTerminal", {"--print", "--color=never", "/Fred"}, SHOWN, false, ""}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return info.param.name; });

// A read of the tagline file or the cache that fails ends the run with its
// message and status 1, wherever it falls. The words were right, so no
// usage screen; and no record is written or changed.
TEST_F(RunTest, AFailedReadIsReportedAndKeepsNoRecord) {
  const std::string current = "000000200000003";
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::optional<std::string> record;  // quiplet.cfg before the run
    std::string failing_file;
    // Which read call on that file fails, counting from one.
    size_t failing_read;
    std::string err;
  } cases[] = {
      {"the sample a count starts with",
       {},
       std::nullopt,
       "TAGLINES.TXT",
       1,
       "Error reading TAGLINES.TXT\r\n"},
      {"the read that would find the end",
       {},
       std::nullopt,
       "TAGLINES.TXT",
       2,
       "Error reading TAGLINES.TXT\r\n"},
      {"the count for a stale record",
       {},
       "000000990000005",
       "TAGLINES.TXT",
       1,
       "Error reading TAGLINES.TXT\r\n"},
      {"the first draw, the count from the record",
       {},
       current,
       "TAGLINES.TXT",
       1,
       "Error reading TAGLINES.TXT\r\n"},
      {"a file named by /T", {"/TMY.TXT"}, std::nullopt, "my.txt", 1, "Error reading my.txt\r\n"},
      {"the cache's record", {}, current, "quiplet.cfg", 1, "Error reading QUIPLET.CFG\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.add_file("TAGLINES.TXT", TAGS);
    fs.add_file("my.txt", TAGS);
    if (c.record) {
      fs.add_file("quiplet.cfg", *c.record);
    }
    // Only the named file is made to fail, and only at that read; earlier reads succeed.
    fs.entry(c.failing_file)->failing_read = c.failing_read;
    MemoryConsole screen;
    MemoryStream o;
    MemoryStream e;
    MemoryDefaultPlaces fs_places{fs};
    Surroundings s{screen, fs, clock, environment, o, e, fs_places};
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "quiplet");
    EXPECT_EQ(run_quiplet(parse_words(words), s), 1);
    EXPECT_EQ(e.bytes, c.err);
    EXPECT_EQ(o.bytes, "");
    EXPECT_EQ(screen.keys_read, 0);
    EXPECT_EQ(screen.cursor, CursorShape::normal);
    // A cache made for the run is left empty: it holds no record.
    EXPECT_EQ(fs.contents("quiplet.cfg"), c.record.value_or(""));
  }
}

TEST_F(RunTest, AFailedReadAfterEnterGivesTheTerminalBackBeforeTheMessage) {
  // Enter makes the next read of the tagline file fail, as a disk going
  // bad while the box is shown would.
  class FailingAfterEnter : public MemoryConsole {
   public:
    FailingAfterEnter(MemoryFileSystem::Entry& tags, const MemoryStream& err)
        : tags_(tags), err_(err) {}
    Key read_key() override {
      // A second key would be Esc; the expected keys_read of one shows that the failed read ends
      // the run before another key is asked for.
      if (++keys_read > 1) {
        return Key::esc;
      }
      // Makes the very next read of the tagline file fail, so the redraw after this Enter is the
      // one that fails.
      tags_.failing_read = tags_.read_calls + 1;
      return Key::enter;
    }
    // Records what standard error held when the console was given back; the empty value expected
    // shows the terminal is restored before the message is written.
    void give_back() override {
      given_back = true;
      err_when_given_back = err_.bytes;
    }
    std::string err_when_given_back = "(never given back)";

   private:
    MemoryFileSystem::Entry& tags_;
    const MemoryStream& err_;
  } screen(*files.entry("TAGLINES.TXT"), err);
  Surroundings s{screen, files, clock, environment, out, err, places};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 1);
  EXPECT_EQ(screen.keys_read, 1);
  EXPECT_EQ(screen.err_when_given_back, "");
  EXPECT_EQ(err.bytes, "Error reading TAGLINES.TXT\r\n");
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(screen.cursor, CursorShape::normal);
  // The box the user saw stays on the screen, above the message.
  EXPECT_EQ(screen.screen().at(26, 5).ch, 0xDA);
  // The first count was whole, and its record stays.
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

}  // namespace
}  // namespace quiplet
