// Output files hold a whole box or stay as they were: a run that fails
// leaves every file its /O and /A words named as it found it (an existing
// one with all its bytes, a new one not there at all), a run that succeeds
// gives the box to the last and empties the earlier ones. Runs writing one
// file at once are in timing/racing_test.cc.
#include <gtest/gtest.h>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string SIGNATURE = "-- \r\nKept in this file for years\r\n";

/// The scene every case starts from: a good tagline file, an empty one, a
/// signature file and links to it and to nothing.
void furnish(const TestDir& dir) {
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / "empty.txt", "");
  write_file(dir.work() / "sig.txt", SIGNATURE);
  fs::create_symlink("sig.txt", dir.work() / "to-sig.txt");
  fs::create_symlink("made-by-link.txt", dir.work() / "to-nothing.txt");
  fs::create_directory(dir.work() / "folder");
}

struct FailedCase {
  const char* name;
  std::vector<std::string> args;
  /// The message on either stream; the usage text follows it.
  std::string message;
  std::vector<std::string> env = {};
};

void PrintTo(const FailedCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedRunOutputs : public testing::TestWithParam<FailedCase> {};

// Nothing under the test's root is changed, added or left behind, but for a
// cache the run may have kept before it failed.
TEST_P(FailedRunOutputs, KeepEveryExistingByteAndLeaveNoNewFile) {
  const FailedCase& c = GetParam();
  TestDir dir;
  furnish(dir);
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.args, c.env);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE((result.err + result.out).find(c.message), std::string::npos)
      << result.err << result.out;
  EXPECT_NE(result.out.find(usage_bytes()), std::string::npos);
  EXPECT_EQ(read_file(dir.work() / "sig.txt"), SIGNATURE);
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(
    ExistingOutput, FailedRunOutputs,
    testing::Values(
        FailedCase{"TypoInColour", {"/Osig.txt", "/Fpurple"}, "Invalid foreground color purple"},
        FailedCase{"MissingTaglineFile", {"/Osig.txt", "/Tmissing.txt"}, "missing.txt"},
        FailedCase{"UsageAsked", {"/Asig.txt", "/?"}, ""},
        FailedCase{"CacheFolderMissing",
                   {"/Osig.txt"},
                   "Error creating QUIPLET.CFG",
                   {"QUIPLET=no-such-folder"}},
        FailedCase{"NothingToDraw", {"/Osig.txt", "/Tempty.txt"}, "No tagline can be drawn"},
        FailedCase{"ThroughALink", {"/Ato-sig.txt", "/Bpurple"}, "Invalid background color"},
        FailedCase{"LaterOutputRefused", {"/Osig.txt", "/Ofolder"}, "Cannot find/open folder"},
        FailedCase{"LaterOutputIsTheTaglineFile",
                   {"/OSIG.TXT", "/Otaglines.txt"},
                   "Cannot find/open taglines.txt"}),
    [](const testing::TestParamInfo<FailedCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    NewOutput, FailedRunOutputs,
    testing::Values(
        FailedCase{"TypoInColour", {"/Onew.txt", "/Fpurple"}, "Invalid foreground color purple"},
        FailedCase{
            "BesideAnExistingOne", {"/Onew.txt", "/Asig.txt", "/Tmissing.txt"}, "missing.txt"},
        FailedCase{"NamedTwice", {"/Onew.txt", "/ANEW.TXT", "/?"}, ""},
        FailedCase{"InAFolder", {"/Ofolder\\new.txt", "/Bpurple"}, "Invalid background color"},
        FailedCase{"ThroughALinkToNothing", {"/Oto-nothing.txt", "/?"}, ""},
        FailedCase{
            "LaterOutputRefused", {"/Onew.txt", "/Onodir/x.txt"}, "Cannot find/open nodir/x.txt"},
        FailedCase{"NothingToDraw", {"/Tempty.txt", "/Anew.txt"}, "No tagline can be drawn"},
        FailedCase{"CacheFolderMissing",
                   {"/Onew.txt"},
                   "Error creating QUIPLET.CFG",
                   {"QUIPLET=no-such-folder"}}),
    [](const testing::TestParamInfo<FailedCase>& info) { return info.param.name; });

// The box cannot be written into the last output: the run fails there, and
// the earlier outputs are left as a run failing before it leaves them.
TEST(FailedWriteOfTheLastOutput, LeavesTheEarlierOnesAsTheyWere) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/Osig.txt", "/O/dev/full"},
        std::vector<std::string>{"/Anew.txt", "/Ato-sig.txt", "/A/dev/full"}}) {
    SCOPED_TRACE(args.front());
    TestDir dir;
    furnish(dir);
    const TreeState before = tree_state(dir.root());

    ProcessResult result = run_quiplet(dir.work(), args);

    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error writing /dev/full\r\n");
    EXPECT_EQ(read_file(dir.work() / "sig.txt"), SIGNATURE);
    EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/quiplet.cfg"}), "");
  }
}

struct SucceededCase {
  const char* name;
  std::vector<std::string> args;
  /// The file that holds the box; every other output is left empty.
  std::string box_file;
  std::vector<std::string> emptied;
};

void PrintTo(const SucceededCase& c, std::ostream* out) {
  *out << c.name;
}

class SucceededRunOutputs : public testing::TestWithParam<SucceededCase> {};

TEST_P(SucceededRunOutputs, TheLastGetsTheBoxAndEarlierOnesAreEmptied) {
  const SucceededCase& c = GetParam();
  TestDir dir;
  furnish(dir);
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.args);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  expect_twelve_line_box(read_file(dir.work() / c.box_file), std::nullopt);
  std::set<std::string> changed = {"work/quiplet.cfg", "work/" + c.box_file};
  for (const std::string& name : c.emptied) {
    EXPECT_EQ(read_file(dir.work() / name), "") << name;
    changed.insert("work/" + name);
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), changed), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SucceededRunOutputs,
    testing::Values(
        SucceededCase{"EarlierExistingOne", {"/Osig.txt", "/Onew.txt"}, "new.txt", {"sig.txt"}},
        SucceededCase{"EarlierNewOne", {"/Onew.txt", "/Osig.txt"}, "sig.txt", {"new.txt"}},
        // The same file under two names: emptied first, then given the box.
        SucceededCase{"SameFileTwice", {"/Osig.txt", "/Oto-sig.txt"}, "sig.txt", {}},
        SucceededCase{"LinkToNothingMakesItsTarget", {"/Oto-nothing.txt"}, "made-by-link.txt", {}}),
    [](const testing::TestParamInfo<SucceededCase>& info) { return info.param.name; });

// The box goes into the file itself, not a new file renamed over it: its
// mode and its other names stay.
TEST(SucceededRunOutputs, TheFileKeepsItsModeAndItsOtherNames) {
  TestDir dir;
  furnish(dir);
  fs::create_hard_link(dir.work() / "sig.txt", dir.work() / "second-name.txt");
  fs::permissions(dir.work() / "sig.txt", fs::perms::owner_read | fs::perms::owner_write);
  const FileState before = file_state(dir.work() / "sig.txt");

  ProcessResult result = run_quiplet(dir.work(), {"/Osig.txt"});

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  expect_twelve_line_box(read_file(dir.work() / "second-name.txt"), std::nullopt);
  EXPECT_EQ(file_state(dir.work() / "sig.txt").mode, before.mode);
  EXPECT_EQ(fs::hard_link_count(dir.work() / "sig.txt"), 2u);
}

}  // namespace
}  // namespace e2e
