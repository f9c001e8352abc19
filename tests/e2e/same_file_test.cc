// One file under two names: an output that is the tagline file or the cache
// file, whatever the order of the words, the case of the names or the links
// between them, and names that differ only in case. The run uses the file meant or
// refuses; it never empties or reads the wrong one.
#include <gtest/gtest.h>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct NamesCase {
  const char* name;
  std::vector<std::string> args;
  /// The message on standard error, for a run that refuses; it comes with
  /// the usage screen and status 1.
  std::string message = {};
  /// For a run that draws: the file that gets the box, and the one line
  /// the tagline file that was read holds.
  std::string box_file = {};
  std::string tagline = {};
  /// Files the run may create or change besides the cache file.
  std::set<std::string> changed = {};
  /// Variables added to the run's environment.
  std::vector<std::string> env = {};
};

void PrintTo(const NamesCase& c, std::ostream* out) {
  *out << c.name;
}

/// Each tagline file holds one line that names it, so the box tells which
/// was read.
void furnish(const TestDir& dir) {
  for (const char* name : {"TAGLINES.TXT", "tags.txt", "MyTags.txt", "MYTAGS.TXT", "Solo.txt"}) {
    write_file(dir.work() / name, tagline_file({std::string("read from ") + name}));
  }
  write_file(dir.work() / "Notes.txt", "mixed-case notes\n");
  write_file(dir.work() / "NOTES.TXT", "capital notes\n");
  fs::create_hard_link(dir.work() / "tags.txt", dir.work() / "hard.txt");
  fs::create_symlink("tags.txt", dir.work() / "soft.txt");
  // Cache files with a record that is out of date, so that a run that
  // draws writes them again.
  write_file(dir.work() / "quiplet.cfg", "000000000000000");
  fs::create_symlink("quiplet.cfg", dir.work() / "cfg-soft.txt");
  fs::create_directory(dir.work() / "cache");
  fs::create_directory(dir.work() / "new");
  write_file(dir.work() / "cache" / "quiplet.cfg", "000000000000000");
}

class FileNamedTwice : public testing::TestWithParam<NamesCase> {};

TEST_P(FileNamedTwice, UsesTheFileMeantOrRefusesBeforeAnythingChanges) {
  const NamesCase& c = GetParam();
  TestDir dir;
  furnish(dir);
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.args, c.env);

  ASSERT_FALSE(result.timed_out);
  std::set<std::string> changed;
  for (const std::string& name : c.changed) {
    changed.insert("work/" + name);
  }
  if (c.message.empty()) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string box = read_file(dir.work() / c.box_file);
    EXPECT_NE(box.find(c.tagline), std::string::npos) << box;
    changed.insert(c.env.empty() ? "work/quiplet.cfg" : "work/cache/quiplet.cfg");
    changed.insert("work/" + c.box_file);
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, usage_bytes());
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), changed), "");
}

const std::string TAGS_REFUSED = "Cannot find/open tags.txt\r\n";

INSTANTIATE_TEST_SUITE_P(
    OutputIsTheTaglineFile, FileNamedTwice,
    testing::Values(NamesCase{.name = "TaglineFileFirst",
                              .args = {"/Ttags.txt", "/Otags.txt"},
                              .message = TAGS_REFUSED},
                    NamesCase{.name = "OutputFirst",
                              .args = {"/Otags.txt", "/Ttags.txt"},
                              .message = TAGS_REFUSED},
                    NamesCase{.name = "OtherCaseAnsi",
                              .args = {"/TTAGS.TXT", "/Atags.txt"},
                              .message = TAGS_REFUSED},
                    NamesCase{.name = "DefaultTaglineFile",
                              .args = {"/Otaglines.txt"},
                              .message = "Cannot find/open taglines.txt\r\n"},
                    NamesCase{.name = "HardLink",
                              .args = {"/Ttags.txt", "/Ohard.txt"},
                              .message = "Cannot find/open hard.txt\r\n"},
                    NamesCase{.name = "SymbolicLink",
                              .args = {"/Osoft.txt", "/Ttags.txt"},
                              .message = "Cannot find/open soft.txt\r\n"},
                    // The earlier output is another file: made, and taken away again.
                    NamesCase{.name = "AfterAnotherOutput",
                              .args = {"/Oother.txt", "/Otags.txt", "/Ttags.txt"},
                              .message = TAGS_REFUSED},
                    // The last /T decides which file is read: tags.txt is then only an
                    // output, and takes the box.
                    NamesCase{.name = "TaglineFileNamedAgain",
                              .args = {"/Ttags.txt", "/Otags.txt", "/Tsolo.txt"},
                              .box_file = "tags.txt",
                              .tagline = "read from Solo.txt",
                              .changed = {"hard.txt"}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

// The box written into the cache file would have its start overwritten by
// the record of the next run; refused, like the tagline file.
INSTANTIATE_TEST_SUITE_P(
    OutputIsTheCacheFile, FileNamedTwice,
    testing::Values(NamesCase{.name = "CurrentDirectory",
                              .args = {"/Oquiplet.cfg"},
                              .message = "Cannot find/open quiplet.cfg\r\n"},
                    NamesCase{.name = "OtherCase",
                              .args = {"/AQUIPLET.CFG"},
                              .message = "Cannot find/open quiplet.cfg\r\n"},
                    NamesCase{.name = "SymbolicLink",
                              .args = {"/Ocfg-soft.txt"},
                              .message = "Cannot find/open cfg-soft.txt\r\n"},
                    NamesCase{.name = "QuipletDirectory",
                              .args = {"/Ocache\\QUIPLET.CFG"},
                              .message = "Cannot find/open cache\\quiplet.cfg\r\n",
                              .env = {"QUIPLET=cache"}},
                    // No cache yet: the output made under the cache's name is
                    // refused before the cache could write into it, and taken away.
                    NamesCase{.name = "NewCacheInQuipletDirectory",
                              .args = {"/Onew\\QUIPLET.CFG"},
                              .message = "Cannot find/open new\\quiplet.cfg\r\n",
                              .env = {"QUIPLET=new"}},
                    // Another directory's cache is a file like any other.
                    NamesCase{.name = "NotTheCacheInUse",
                              .args = {"/Ocache/quiplet.cfg"},
                              .box_file = "cache/quiplet.cfg",
                              .tagline = "read from TAGLINES.TXT"}),
    [](const testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

struct CacheReadCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env = {};
  /// Where the cache file, which holds the taglines, lies under work/.
  std::string cache = "quiplet.cfg";
  /// A symbolic link that leads to it as TAGLINES.TXT, when set.
  bool taglines_link = false;
};

void PrintTo(const CacheReadCase& c, std::ostream* out) {
  *out << c.name;
}

class TaglineFileIsTheCache : public testing::TestWithParam<CacheReadCase> {};

// The tagline file read is the cache file itself: a record written at its
// start would replace the first taglines. The run shows a tagline from it as
// from any file and keeps no record; not one byte of it changes.
TEST_P(TaglineFileIsTheCache, DrawsFromItAndLeavesItWhole) {
  const CacheReadCase& c = GetParam();
  TestDir dir;
  const std::string taglines = tagline_file(twelve_equal_taglines());
  fs::create_directory(dir.work() / "c");
  write_file(dir.work() / c.cache, taglines);
  if (c.taglines_link) {
    fs::create_symlink(c.cache, dir.work() / "TAGLINES.TXT");
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.args, c.env);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  expect_twelve_line_box(read_file(dir.work() / "out.txt"), std::nullopt);
  EXPECT_EQ(read_file(dir.work() / c.cache), taglines);
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/out.txt"}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TaglineFileIsTheCache,
    testing::Values(
        CacheReadCase{.name = "NamedByT", .args = {"/Tquiplet.cfg", "/Oout.txt"}},
        CacheReadCase{.name = "TaglinesTxtLinksToIt", .args = {"/Oout.txt"}, .taglines_link = true},
        CacheReadCase{.name = "InTheQuipletDirectory",
                      .args = {"/Tc\\QUIPLET.CFG", "/Oout.txt"},
                      .env = {"QUIPLET=c"},
                      .cache = "c/quiplet.cfg"}),
    [](const testing::TestParamInfo<CacheReadCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(NamesDifferingInCase, FileNamedTwice,
                         testing::Values(NamesCase{.name = "OutputAsTypedMixed",
                                                   .args = {"/ONotes.txt"},
                                                   .box_file = "Notes.txt",
                                                   .tagline = "read from TAGLINES.TXT"},
                                         NamesCase{.name = "OutputAsTypedCapitals",
                                                   .args = {"/ONOTES.TXT"},
                                                   .box_file = "NOTES.TXT",
                                                   .tagline = "read from TAGLINES.TXT"},
                                         NamesCase{.name = "OutputMatchingTwo",
                                                   .args = {"/Onotes.txt"},
                                                   .message = "Cannot find/open notes.txt\r\n"},
                                         NamesCase{.name = "TaglineFileAsTypedMixed",
                                                   .args = {"/TMyTags.txt", "/Oout.txt"},
                                                   .box_file = "out.txt",
                                                   .tagline = "read from MyTags.txt"},
                                         NamesCase{.name = "TaglineFileAsTypedCapitals",
                                                   .args = {"/TMYTAGS.TXT", "/Oout.txt"},
                                                   .box_file = "out.txt",
                                                   .tagline = "read from MYTAGS.TXT"},
                                         NamesCase{.name = "TaglineFileMatchingTwo",
                                                   .args = {"/Tmytags.txt", "/Oout.txt"},
                                                   .message = "Cannot find/open mytags.txt\r\n",
                                                   .changed = {"out.txt"}},
                                         NamesCase{.name = "SingleMatchInAnyCase",
                                                   .args = {"/TsOLO.TXT", "/Oout.txt"},
                                                   .box_file = "out.txt",
                                                   .tagline = "read from Solo.txt"},
                                         // A new output file takes its name in lower case.
                                         NamesCase{.name = "NewOutputLowered",
                                                   .args = {"/ONew.TXT"},
                                                   .box_file = "new.txt",
                                                   .tagline = "read from TAGLINES.TXT"}),
                         [](const testing::TestParamInfo<NamesCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
