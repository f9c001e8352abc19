// Command-line words in numbers and shapes nobody types: thousands of them,
// one of 100,000 characters, bytes above 127 and control bytes, empty ones.
#include <gtest/gtest.h>

#include <cstdio>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string TAGLINE = twelve_equal_taglines().front();
const std::string LONG_VALUE(100'000, 'L');
const std::string LONG_VALUE_LOWERED(100'000, 'l');

/// "./" 100 times: a path of 200 characters, well past the 79 of a DOS
/// path, that leads to the directory it starts in.
std::string long_way_here() {
  std::string way;
  for (int i = 0; i < 100; ++i) {
    way += "./";
  }
  return way;
}

struct WordCase {
  const char* name;
  std::vector<std::string> words;
  int status = 0;
  /// On failure: the message on standard error, or the one on standard
  /// output in front of the usage text.
  std::string err = {};
  std::string out_message = {};
  /// The file that holds the box when the run draws.
  std::string box_file = {};
  std::optional<AnsiCodes> ansi = {};
};

void PrintTo(const WordCase& c, std::ostream* out) {
  *out << c.name;
}

/// 10,000 words: colours given again and again, strays, empty words and a
/// missing tagline file named before the real one. The last of each wins.
std::vector<std::string> ten_thousand_words() {
  const std::vector<std::string> group = {"/Bred",    "/Fgreen",       "stray", "",
                                          "/H",       "/Tnone",        "-x",    "/Bblue",
                                          "/Fyellow", "/TTAGLINES.TXT"};
  std::vector<std::string> words;
  while (words.size() < 10'000) {
    words.insert(words.end(), group.begin(), group.end());
  }
  words.push_back("/Aout.txt");
  return words;
}

// A file name with bytes above 127 and control bytes; only A-Z are lowered.
const std::string ODD_NAME = "T\x80\xff\x01\x1b\x7f.TXT";
const std::string ODD_NAME_LOWERED = "t\x80\xff\x01\x1b\x7f.txt";

class HostileWords : public testing::TestWithParam<WordCase> {};

TEST_P(HostileWords, TakenByTheRulesWithoutHarm) {
  const WordCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / ODD_NAME, tagline_file(twelve_equal_taglines()));
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.words);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  std::set<std::string> written;
  if (c.status == 0) {
    EXPECT_EQ(result.out, "");
    std::string bytes = read_file(dir.work() / c.box_file);
    expect_twelve_line_box(bytes, c.ansi);
    written = {"work/quiplet.cfg", "work/" + c.box_file};
  } else {
    EXPECT_EQ(result.out, c.out_message + usage_bytes());
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), written), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileWords,
    testing::Values(
        WordCase{.name = "TenThousandWords",
                 .words = ten_thousand_words(),
                 .box_file = "out.txt",
                 .ansi = AnsiCodes{"44", "33;1"}},
        WordCase{.name = "LongTaglinePath",
                 .words = {"/T" + LONG_VALUE},
                 .status = 1,
                 .err = "Cannot find/open " + LONG_VALUE_LOWERED + "\r\n"},
        WordCase{.name = "LongOutputPath",
                 .words = {"/O" + LONG_VALUE},
                 .status = 1,
                 .err = "Cannot find/open " + LONG_VALUE_LOWERED + "\r\n"},
        WordCase{
            .name = "PathsFarLongerThanADosPath",
            .words = {"/T" + long_way_here() + "TAGLINES.TXT", "/O" + long_way_here() + "out.txt"},
            .box_file = "out.txt"},
        WordCase{.name = "LongColourName",
                 .words = {"/F" + LONG_VALUE},
                 .status = 1,
                 .out_message = "Invalid foreground color " + LONG_VALUE_LOWERED + "\r\n"},
        WordCase{
            .name = "LongStrayWord", .words = {LONG_VALUE, "/Oout.txt"}, .box_file = "out.txt"},
        WordCase{.name = "OddBytesInPaths",
                 .words = {"/T" + ODD_NAME, "/O" + ODD_NAME + ".OUT"},
                 .box_file = ODD_NAME_LOWERED + ".out"},
        // Messages copy the name as it was given; standard output here is
        // not a terminal.
        WordCase{.name = "ControlBytesInForeground",
                 .words = {"/Fwh\x01\x9bite"},
                 .status = 1,
                 .out_message = "Invalid foreground color wh\x01\x9bite\r\n"},
        WordCase{.name = "EscapeSequenceAsBackground",
                 .words = {"/B\x1b]0;title\x07"},
                 .status = 1,
                 .out_message = "Invalid background color \x1b]0;title\x07\r\n"},
        WordCase{
            .name = "EmptyWords", .words = {"", "", "/", "/Oout.txt", ""}, .box_file = "out.txt"}),
    [](const testing::TestParamInfo<WordCase>& info) { return info.param.name; });

/// Every output file stays open to the end of the run, so enough of them
/// run out of descriptors: the first that cannot be opened is reported like
/// any other, those made before it are taken away again, and no word after
/// it is read.
TEST(HostileWordsFiles, TenThousandOutputFilesMeetTheOpenFileLimit) {
  // The undefined-behaviour checker tests an object's type through a pipe
  // it opens, and finds none left: it reports every virtual call then.
  if (read_file(quiplet_path()).find("__ubsan_handle_dynamic_type_cache_miss") !=
      std::string::npos) {
    GTEST_SKIP() << "in a sanitized build the checker itself needs a free descriptor";
  }
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  std::vector<std::string> words;
  for (int i = 0; i < 10'000; ++i) {
    words.push_back("/Oout-" + std::to_string(i) + ".txt");
  }
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), words.begin(), words.end());
  launch.open_files_limit = 64;

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, usage_bytes());
  int refused = -1;
  ASSERT_EQ(std::sscanf(result.err.c_str(), "Cannot find/open out-%d.txt\r\n", &refused), 1)
      << result.err;
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 64);
  EXPECT_EQ(result.err, "Cannot find/open out-" + std::to_string(refused) + ".txt\r\n");
  auto output = [&](int i) { return dir.work() / ("out-" + std::to_string(i) + ".txt"); };
  for (int i = 0; i < refused; ++i) {
    ASSERT_FALSE(fs::exists(output(i))) << i;
  }
  // A memory checker in between may have made the refused file before it
  // refused the descriptor; the program alone never gets that far.
  EXPECT_TRUE(!fs::exists(output(refused)) || fs::file_size(output(refused)) == 0);
  // No word after the refused one was looked at, and the tagline file
  // was never reached: no cache.
  size_t entries = std::distance(fs::directory_iterator(dir.work()), fs::directory_iterator());
  EXPECT_EQ(entries, 1 + (fs::exists(output(refused)) ? 1u : 0u));
}

}  // namespace
}  // namespace e2e
