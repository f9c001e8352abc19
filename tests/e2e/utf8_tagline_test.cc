// Tagline files written in UTF-8: each character becomes one code-page-437
// character, in the output file and on the screen; code-page-437 and ASCII
// files read as they always have.
#include <gtest/gtest.h>

#include <algorithm>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"
#include "waiting_program.h"

namespace e2e {
namespace {

struct Utf8Case {
  const char* name;
  std::string file;   // the tagline file, one line
  std::string cp437;  // the tagline as it must stand in the output file
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.name;
}

class Utf8File : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8File, OutputFileHoldsOneCp437ByteForEachCharacter) {
  const Utf8Case& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", c.file);
  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string picture = std::string("utf8-file-") + c.name;
  std::replace(picture.begin(), picture.end(), ' ', '-');
  const std::string bytes = read_file(dir.work() / "out.txt");
  EXPECT_NE(bytes.find(" " + c.cp437 + " "), std::string::npos) << bytes;
  EXPECT_EQ(file_picture_mismatches(bytes, picture), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8File,
    testing::Values(
        Utf8Case{"accents",
                 "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                 "e\n",
                 "Caf\x82 cr\x8Ame br\x96l\x82"
                 "e"},
        Utf8Case{"letters and signs",
                 "\xC2\xA1"
                 "Se\xC3\xB1or M\xC3\xBCller! \xC2\xBF\xC3\x84? \xC2\xBD \xC2\xA3"
                 "5 \xC2\xA5 \xCE\xB1 \xC2\xB5 \xC3\x9F \xC2\xB0\n",
                 "\xADSe\xA4or M\x81ller! \xA8\x8E? \xAB \x9C"
                 "5 \x9D \xE0 \xE6 \xE1 \xF8"},
        Utf8Case{"line drawing and blocks",
                 "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x95\x91\xE2\x95\x90\xE2\x95\x97 "
                 "\xE2\x96\x88\xE2\x96\x93\xE2\x96\x91\n",
                 "\xDA\xC4\xBF \xBA\xCD\xBB \xDB\xB2\xB0"},
        Utf8Case{"typography",
                 "It\xE2\x80\x99s \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 a dash \xE2\x80\x94"
                 " and\xE2\x80\xA6 more\xC2\xA0!\n",
                 "It's \"quoted\" - a dash - and. more !"},
        Utf8Case{"no such character",
                 "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC"
                 "5 \xC3\xA3 "
                 "\xE2\x98\x83 \xF0\x9F\x98\x80\n",
                 "?? ?5 ? ? ?"},
        Utf8Case{"glyphs of control codes", "\xE2\x86\x92 \xE2\x97\x99 \xE2\x98\xBA\n", "> # o"},
        Utf8Case{"byte order mark and CR LF", "\xEF\xBB\xBFna\xC3\xAFve\r\n", "na\x8Bve"},
        Utf8Case{"72 characters drawn whole", repeated(72, "\xC3\xA9") + "\n",
                 std::string(72, '\x82')},
        // Files that are not UTF-8 keep their bytes.
        Utf8Case{"ASCII", "Carpe diem\r\n", "Carpe diem"},
        Utf8Case{"CP437 accents", "Caf\x82 cr\x8Ame\n", "Caf\x82 cr\x8Ame"},
        Utf8Case{"CP437 line drawing", "\xC4\xC4\xB3 \xCD\xCD\xBA \xDA\xC4\xBF\n",
                 "\xC4\xC4\xB3 \xCD\xCD\xBA \xDA\xC4\xBF"},
        Utf8Case{"CP437 72 bytes", std::string(72, '\xC4') + "\n", std::string(72, '\xC4')}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::to_string(info.index); });

// The limits count characters: 100 accented letters are two line reads of
// 79 and 21 characters, not three of bytes, in the count, in the cache and
// in the draw alike.
TEST(Utf8Count, LineReadsCountCharactersInEveryPass) {
  TestDir dir;
  // Read 1: 79 letters (too long to show); read 2: the other 21 and the
  // line feed; read 3: "short". Counted in bytes there would be four reads.
  write_file(dir.work() / "TAGLINES.TXT", repeated(100, "\xC3\xA9") + "\nshort\n");
  for (int run = 0; run < 2; ++run) {  // counted, then from the cache
    ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string bytes = read_file(dir.work() / "out.txt");
    std::optional<Footer> footer = find_footer(bytes);
    ASSERT_TRUE(footer) << bytes;
    EXPECT_EQ(footer->line_count, 3) << "run " << run;
    ASSERT_TRUE(footer->pick == 2 || footer->pick == 3) << footer->pick;
    EXPECT_EQ(file_picture_mismatches(bytes, "utf8-count-" + std::to_string(footer->pick)), "");
  }
  std::string record = read_file(dir.work() / "quiplet.cfg");
  EXPECT_EQ(record.substr(record.size() - 5), "00003") << record;
}

TEST(Utf8Screen, TaglineShowsAsTheGlyphsWritten) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT",
             "\xC2\xBF"
             "Caf\xC3\xA9? \xE2\x94\x80\xE2\x95\x90 \xC2\xBD \xCE\xB1 "
             "\xE2\x80\x9Cok\xE2\x80\x9D\n");
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  Screen shown = tmux.capture_screen();
  EXPECT_EQ(check_tagline_picture(shown, "utf8-glyphs", 1).mismatches, "");
  EXPECT_NE(shown.text().find("¿Café? ─═ ½ α \"ok\""), std::string::npos) << shown.text();
  tmux.send_key("Escape");
  EXPECT_EQ(tmux.wait_for_exit(), 0);
}

}  // namespace
}  // namespace e2e
