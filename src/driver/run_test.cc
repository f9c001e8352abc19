#include "driver/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"
#include "driver/usage.h"
#include "platform/cp437_text.h"
#include "platform/crlf_writer.h"
#include "platform/memory_file_system.h"
#include "platform/memory_platform.h"
#include "present/title.h"

namespace quiplet {
namespace {

const std::string TAGS = "alpha\r\nbeta\r\ngamma\r\n";

/// One in-memory machine: a folder with TAGLINES.TXT, a console, a clock.
class RunTest : public ::testing::Test {
 protected:
  RunTest() { files.add_file("TAGLINES.TXT", TAGS); }

  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "quiplet");
    Surroundings s{console, files, clock, environment, out, err};
    return run_quiplet(parse_words(words), s);
  }

  std::string usage() const { return with_crlf(usage_text()); }

  MemoryConsole console;
  MemoryFileSystem files;
  ManualClock clock{1000};
  MemoryEnvironment environment;
  MemoryStream out;
  MemoryStream err;
};

TEST_F(RunTest, NoWordsShowsTheBoxAndEscEndsWithCursorBack) {
  console.keys = {27};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console.keys_read, 1);
  EXPECT_EQ(console.cursor, CursorShape::normal);
  // Top edge of the box on row 5 at column 26 (white on cyan by default).
  EXPECT_EQ(console.screen().at(26, 5).ch, 0xDA);
  EXPECT_EQ(console.screen().at(26, 5).attr, 0x3F);
  EXPECT_EQ(console.screen().row_text(17).substr(15, 49),
            "Press Enter for another tagline or Esc to exit...");
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(err.bytes, "");
  // The first run leaves its record behind.
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

TEST_F(RunTest, EnterDrawsAgainAndOtherKeysArePassedOver) {
  console.keys = {'x', ' ', 3, 0, 72, 13, 27};
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(console.keys_read, 7);
}

TEST_F(RunTest, HiddenCursorDuringTheWait) {
  // A console whose first key read checks the cursor.
  class Watching : public MemoryConsole {
   public:
    int read_key() override {
      seen = cursor;
      return 27;
    }
    CursorShape seen = CursorShape::normal;
  } watching;
  Surroundings s{watching, files, clock, environment, out, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);
  EXPECT_EQ(watching.seen, CursorShape::hidden);
  EXPECT_EQ(watching.cursor, CursorShape::normal);
}

struct Failure {
  const char* name;
  std::vector<std::string> words;
  std::string out_before_usage;  // what precedes the usage text on stdout
  std::string err;
};

class RunFailureTest : public RunTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(RunFailureTest, MessageUsageAndStatusOne) {
  const Failure& f = GetParam();
  files.add_directory("dir");
  EXPECT_EQ(run(f.words), 1);
  EXPECT_EQ(out.bytes, f.out_before_usage + usage());
  EXPECT_EQ(err.bytes, f.err);
  EXPECT_EQ(console.cursor, CursorShape::normal);
  EXPECT_EQ(console.screen().attribute(), console.screen().normal_attribute());
  EXPECT_EQ(console.keys_read, 0);
}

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
  size_t from = 0;
  for (size_t at; (at = out.bytes.find("\r\n", from)) != std::string::npos; from = at + 2) {
    lines.push_back(out.bytes.substr(from, at - from));
  }
  EXPECT_EQ(from, out.bytes.size()) << "the text ends with a line end";
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Usage is:");
  EXPECT_EQ(lines[6].size(), 109u);
  EXPECT_EQ(lines[10], std::string(22, '\xC4') + "   " + std::string(22, '\xC4'));
  for (int i = 9; i <= 18; ++i) {
    EXPECT_EQ(lines[i].size(), 47u) << lines[i];
  }
  EXPECT_EQ(lines[22], "See QUIPLET.DOC for complete instructions!");
}

TEST_F(RunTest, UsageOnAUtf8TerminalShowsGlyphs) {
  MemoryStream terminal(/*glyphs=*/true);
  Surroundings s{console, files, clock, environment, terminal, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_NE(terminal.bytes.find("\xE2\x94\x80\xE2\x94\x80"), std::string::npos);  // ──
  EXPECT_EQ(terminal.bytes.find('\xC4'), std::string::npos);
}

TEST_F(RunTest, UsageOnAPlainTerminalShowsStandIns) {
  MemoryStream terminal(/*glyphs=*/false, /*terminal=*/true);
  Surroundings s{console, files, clock, environment, terminal, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_EQ(terminal.bytes.find('\xC4'), std::string::npos);
  EXPECT_NE(terminal.bytes.find(std::string(22, '-')), std::string::npos);
}

TEST_F(RunTest, VersionPrintsTheTitleLineAsUnixText) {
  EXPECT_EQ(run({"/Bred", "--version", "/?"}), 0);
  EXPECT_EQ(out.bytes, std::string(TITLE_LINE) + "\n");
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

TEST_F(RunTest, GnuHelpIsTheUsageTextAsUnixTextWithStatusZero) {
  const std::string unix_text = std::string(usage_text()) +
                                "\nquiplet [/Td:\\path\\tagfile] --check\n"
                                "       lists each line of tagfile that cannot be shown whole or "
                                "not as\n"
                                "       written (no PC glyph, bytes not UTF-8, control "
                                "characters, empty),\n"
                                "       then counts and the encoding read; status 0 when all is "
                                "well,\n"
                                "       1 when something is listed, 2 when the file or report "
                                "fails\n";
  EXPECT_EQ(run({"/Bpurple", "--help", "/?"}), 0);
  EXPECT_EQ(out.bytes, unix_text);
  EXPECT_EQ(console.cursor, CursorShape::normal);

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
  const std::string title = "\x1b]2;pwned\x07";
  const struct {
    const char* name;
    std::vector<std::string> words;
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
    for (int mode : {MODE_BW80, MODE_COLOR80}) {
      MemoryConsole terminal(mode);
      MemoryEnvironment environment;
      if (declined) {
        environment.variables["NO_COLOR"] = "1";
      }
      files.add_file("TAGLINES.TXT", "Thirty characters, all of them\n");
      Surroundings s{terminal, files, clock, environment, out, err};
      EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Aout.ans"}), s), 0);
      const std::string written = files.contents("out.ans");
      EXPECT_NE(written.find(declined ? "\x1b[40;37;1m" : "\x1b[46;37;1m"), std::string::npos)
          << "mode " << mode << (declined ? " NO_COLOR" : "");
    }
  }
}

TEST_F(RunTest, OutputFileIsCreatedThenLeftEmptyByALaterFailure) {
  files.add_file("a.txt", "old contents");
  EXPECT_EQ(run({"/Oa.txt", "/Bpurple"}), 1);
  EXPECT_TRUE(files.exists("a.txt"));
  EXPECT_EQ(files.contents("a.txt"), "");
}

TEST_F(RunTest, OutputGoesToTheLastFileAndAnsiStaysOn) {
  EXPECT_EQ(run({"/Aa.txt", "/Ob.txt", "/Fyellow", "/Bblue"}), 0);
  EXPECT_EQ(files.contents("a.txt"), "");
  const std::string b = files.contents("b.txt");
  EXPECT_NE(b.find("\x1b[44;33;1m"), std::string::npos);
  EXPECT_EQ(b.substr(0, 4), "\r\n\r\n");
  // The screen is cleared and nothing else is drawn; no key is awaited.
  EXPECT_EQ(console.keys_read, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console.screen().row_text(row), std::string(80, ' '));
  }
  EXPECT_EQ(console.screen().attribute(), 0x1E);
  EXPECT_EQ(console.screen().at(1, 1).attr, 0x07);
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

TEST_F(RunTest, PlainOutputHasNoEscape) {
  EXPECT_EQ(run({"/Oout.txt"}), 0);
  const std::string file = files.contents("out.txt");
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
}

TEST_F(RunTest, LaterWordsOverrideEarlierOnes) {
  EXPECT_EQ(run({"/Bred", "/Bblue", "/FYellow", "tags.txt", "/H", "/hel", "/Aout.ans"}), 0);
  EXPECT_NE(files.contents("out.ans").find("\x1b[44;33;1m"), std::string::npos);
}

TEST_F(RunTest, TagPathIsLoweredBeforeUse) {
  files.add_file("mine.txt", "only\n");
  EXPECT_EQ(run({"/TMINE.TXT", "/Oout.txt"}), 0);
  EXPECT_NE(files.contents("out.txt").find("only"), std::string::npos);
  EXPECT_NE(files.contents("out.txt").find("Number 1 of 1"), std::string::npos);
}

TEST_F(RunTest, DefaultColoursFollowTheVideoMode) {
  struct Case {
    int mode;
    uint8_t attr;
  };
  for (Case c : {Case{0, 0x0F}, Case{2, 0x0F}, Case{3, 0x3F}, Case{7, 0x3F}, Case{64, 0x3F}}) {
    MemoryConsole mode_console(c.mode);
    Surroundings s{mode_console, files, clock, environment, out, err};
    EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);
    EXPECT_EQ(mode_console.screen().at(26, 5).attr, c.attr) << "mode " << c.mode;
  }
}

TEST_F(RunTest, CacheFailuresAreReported) {
  files.add_file("quiplet.cfg", "000000200000003").read_only = true;
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Error opening QUIPLET.CFG\r\n");
  EXPECT_EQ(out.bytes, usage());
  EXPECT_EQ(files.entry("TAGLINES.TXT")->bytes_read, 0u);

  err.bytes.clear();
  out.bytes.clear();
  environment.variables["QUIPLET"] = "c:\\nowhere";
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Error creating QUIPLET.CFG\r\n");
  EXPECT_EQ(out.bytes, usage());
}

TEST_F(RunTest, NothingToDrawEndsWithAMessage) {
  for (const std::string& text :
       {std::string(), std::string("no line end"), std::string(75, 'x') + "\n"}) {
    MemoryFileSystem fs;
    fs.add_file("t.txt", text);
    MemoryStream o;
    MemoryStream e;
    MemoryConsole c;
    Surroundings s{c, fs, clock, environment, o, e};
    EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Tt.txt"}), s), 1) << text;
    EXPECT_EQ(e.bytes, "No tagline can be drawn from t.txt\r\n");
    EXPECT_EQ(o.bytes, usage());
    EXPECT_EQ(c.cursor, CursorShape::normal);
  }
}

TEST_F(RunTest, WithoutATerminalTheBoxGoesToStandardOutputAsInAFile) {
  console.detached = true;
  EXPECT_EQ(run({}), 0);
  MemoryConsole other;
  MemoryFileSystem fs;
  fs.add_file("TAGLINES.TXT", TAGS);
  MemoryStream o;
  MemoryStream e;
  Surroundings s{other, fs, clock, environment, o, e};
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
  MemoryStream pipe(/*glyphs=*/false, /*terminal=*/false, /*utf8_locale=*/true);
  Surroundings s{console, files, clock, environment, pipe, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet"}), s), 0);

  MemoryConsole other;
  MemoryFileSystem fs;
  fs.add_file("TAGLINES.TXT", tags);
  MemoryStream o;
  Surroundings file_run{other, fs, clock, environment, o, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/Oout.txt"}), file_run), 0);
  std::string expected;
  for (char c : fs.contents("out.txt")) {
    if (c != '\r') {
      expected += c == '\n' ? std::string("\n") : std::string(cp437_glyph(static_cast<uint8_t>(c)));
    }
  }
  EXPECT_EQ(pipe.bytes, expected);
  EXPECT_NE(pipe.bytes.find("caf\xC3\xA9 \xE2\x94\x80 \xE2\x86\x90[2J"), std::string::npos);
  for (char c : pipe.bytes) {
    EXPECT_FALSE(static_cast<uint8_t>(c) < 0x20 && c != '\n') << "control byte " << int{c};
  }
}

TEST_F(RunTest, UsageToAPipeKeepsItsBytesInAUtf8Locale) {
  MemoryStream pipe(/*glyphs=*/false, /*terminal=*/false, /*utf8_locale=*/true);
  Surroundings s{console, files, clock, environment, pipe, err};
  EXPECT_EQ(run_quiplet(parse_words({"quiplet", "/?"}), s), 1);
  EXPECT_EQ(pipe.bytes, usage());
}

TEST_F(RunTest, OutputThatIsTheTaglineFileIsRefusedBeforeItChanges) {
  files.add_file("tags.txt", "one\n");
  files.add_hard_link("tags.txt", "second.txt");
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
  EXPECT_EQ(run({"/AQUIPLET.CFG"}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open quiplet.cfg\r\n");
  EXPECT_EQ(out.bytes, usage());
  EXPECT_EQ(files.contents("quiplet.cfg"), "");
  EXPECT_EQ(console.cursor, CursorShape::normal);
}

TEST_F(RunTest, FailedWriteOfTheOutputFileIsReportedByName) {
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
}

TEST_F(RunTest, RecordWithNothingToDrawIsCountedAgain) {
  files.add_file("quiplet.cfg", "000000200000000");
  EXPECT_EQ(run({"/Oout.txt"}), 0);
  EXPECT_NE(files.contents("out.txt").find("of 3"), std::string::npos);
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000200000003");
}

}  // namespace
}  // namespace quiplet
