// Every way a run fails: its one-line message on the right stream, then the
// usage text on standard output and status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "file_state.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

// Where a case's message is expected: with out, the message comes just before the usage text on
// standard output and standard error stays empty; with err, the message is all of standard error
// and the usage text is all of standard output.
enum class Stream { out, err };

// One failing run; a field left unset means no arguments, no files, QUIPLET unset, or no files
// checked for absence.
struct MessageCase {
  // Used as the test's name by the instantiation's name generator and by PrintTo, so each case
  // needs a distinct name made only of characters gtest accepts.
  const char* name = "";
  std::vector<std::string> args = {};
  /// Files in the working directory before the run; "TAGLINES.TXT" holds a
  /// usable line unless a case says otherwise.
  std::vector<std::pair<std::string, std::string>> files = {};
  /// The QUIPLET variable, relative to the test's root directory.
  std::optional<std::string> cache_dir = {};
  // The exact bytes expected, CR LF line end included; a run that prints the text with any other
  // line end fails.
  std::string message = {};
  Stream stream = Stream::err;
  /// Files that must not exist afterwards; every other file is as it was.
  std::vector<std::string> absent_files = {};
};

// Lets gtest print just the case name when an expectation fails, instead of a byte dump of the
// whole struct.
void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

// A tagline file with one short line, so that the fault a case adds is the only thing that can
// stop the run.
const std::pair<std::string, std::string> GOOD_TAGLINES = {"TAGLINES.TXT", "A usable line\n"};

class FailedRun : public testing::TestWithParam<MessageCase> {};

// Writes the case's files, sets QUIPLET when asked, snapshots the whole root tree, runs, then
// checks status 1, where the message went, the absent files and that nothing else changed.
TEST_P(FailedRun, ReportsOnceThenShowsUsage) {
  const MessageCase& c = GetParam();
  TestDir dir;
  for (const auto& [name, bytes] : c.files) {
    write_file(dir.work() / name, bytes);
  }
  std::vector<std::string> env;
  if (c.cache_dir) {
    // The path is made from the test's root, so a folder such as "no-such-folder" lies outside the
    // work directory and does not exist there.
    env.push_back("QUIPLET=" + (dir.root() / *c.cache_dir).string());
  }
  // The snapshot comes after the files are written, so only changes made by the run itself count.
  const TreeState before = tree_state(dir.root());
  ProcessResult result = run_quiplet(dir.work(), c.args, env);
  // Stops the test when the run hung, before its status and output are compared.
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  if (c.stream == Stream::out) {
    EXPECT_EQ(result.out, c.message + usage_bytes());
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, usage_bytes());
  }
  // For OutputPathAsSeparateWord, "/O" and "out.txt" are two words, and out.txt must not have been
  // made.
  for (const std::string& name : c.absent_files) {
    EXPECT_FALSE(std::filesystem::exists(dir.work() / name)) << name;
  }
  // Every other file is as it was: the tagline file above all, and every
  // output file named. The cache may have been written when the run got
  // that far.
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/quiplet.cfg"}), "");
}

// Paths given in words come back lowered, as "/ONoDir/Out.txt" gives "nodir/out.txt", while the
// default name TAGLINES.TXT keeps its case; in BothColoursBadOnlyBackgroundTold only the
// background is named, and in OnlyLinesTooLongToShow the lines of 73 and 78 characters are both
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRun,
    testing::Values(MessageCase{.name = "OutputInMissingFolder",
                                .args = {"/ONoDir/Out.txt"},
                                .files = {GOOD_TAGLINES},
                                .message = "Cannot find/open nodir/out.txt\r\n",
                                .stream = Stream::err},
                    // The path must be attached; the word after it means nothing.
                    MessageCase{.name = "OutputPathAsSeparateWord",
                                .args = {"/O", "out.txt"},
                                .files = {GOOD_TAGLINES},
                                .message = "Cannot find/open \r\n",
                                .stream = Stream::err,
                                .absent_files = {"out.txt"}},
                    MessageCase{.name = "EarlierOutputKeepsItsBytes",
                                .args = {"/Oa.txt", "/Anodir/b.txt"},
                                .files = {GOOD_TAGLINES, {"a.txt", "old contents\r\n"}},
                                .message = "Cannot find/open nodir/b.txt\r\n",
                                .stream = Stream::err},
                    MessageCase{.name = "BadBackground",
                                .args = {"/Oout.txt", "/BPurple"},
                                .files = {GOOD_TAGLINES, {"out.txt", "kept as it was"}},
                                .message = "Invalid background color purple\r\n",
                                .stream = Stream::out},
                    MessageCase{.name = "ForegroundOnlyNameAsBackground",
                                .args = {"/Byellow"},
                                .files = {GOOD_TAGLINES},
                                .message = "Invalid background color yellow\r\n",
                                .stream = Stream::out},
                    MessageCase{.name = "EmptyBackground",
                                .args = {"/B"},
                                .files = {GOOD_TAGLINES},
                                .message = "Invalid background color \r\n",
                                .stream = Stream::out},
                    MessageCase{.name = "BadForeground",
                                .args = {"/FPink"},
                                .files = {GOOD_TAGLINES},
                                .message = "Invalid foreground color pink\r\n",
                                .stream = Stream::out},
                    MessageCase{.name = "BothColoursBadOnlyBackgroundTold",
                                .args = {"/Fpink", "/Bpurple"},
                                .files = {GOOD_TAGLINES},
                                .message = "Invalid background color purple\r\n",
                                .stream = Stream::out},
                    MessageCase{.name = "NamedTaglineFileMissing",
                                .args = {"/TMyTags.Txt"},
                                .files = {GOOD_TAGLINES},
                                .message = "Cannot find/open mytags.txt\r\n",
                                .stream = Stream::err},
                    MessageCase{.name = "DefaultTaglineFileMissing",
                                .args = {"/Oout.txt"},
                                .message = "Cannot find/open TAGLINES.TXT\r\n",
                                .stream = Stream::err,
                                .absent_files = {"out.txt", "quiplet.cfg"}},
                    MessageCase{.name = "CacheFolderMissing",
                                .files = {GOOD_TAGLINES},
                                .cache_dir = "no-such-folder",
                                .message = "Error creating QUIPLET.CFG\r\n",
                                .stream = Stream::err},
                    MessageCase{.name = "EmptyTaglineFile",
                                .args = {"/Oout.txt"},
                                .files = {{"TAGLINES.TXT", ""}},
                                .message = "No tagline can be drawn from TAGLINES.TXT\r\n",
                                .stream = Stream::err,
                                .absent_files = {"out.txt"}},
                    MessageCase{.name = "OnlyLinesTooLongToShow",
                                .args = {"/Tlong.txt"},
                                .files = {{"long.txt", std::string(73, 'x') + "\n" +
                                                           std::string(78, 'y') + "\n"}},
                                .message = "No tagline can be drawn from long.txt\r\n",
                                .stream = Stream::err}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

/// Makes a file that even root cannot open for writing, and undoes it.
class ReadOnlyFile {
 public:
  // Removes every write bit first; for a user other than root that alone stops the program
  // writing. Root ignores permission bits, so it tries the immutable flag, and failing that checks
  // that setpriv runs so the program can be run as an unprivileged user; with neither, how_ stays
  // none.
  explicit ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::others_read);
    // A non-root effective user is bound by the bits just set, so nothing more is needed.
    if (geteuid() != 0) {
      how_ = How::permissions;
      return;
    }
    ProcessLaunch launch{.argv = {"chattr", "+i", path_.string()}, .env = base_environment()};
    // Exit status 0 from chattr is taken to mean the immutable flag is now set.
    if (run_process(launch).status == 0) {
      how_ = How::immutable;
    } else if (run_process({.argv = {"setpriv", "--version"}, .env = base_environment()}).status ==
               0) {
      how_ = How::as_nobody;
    }
  }
  // Clears the immutable flag only when this object set it; an immutable file cannot be deleted,
  // even by root, so the test directory could not be removed otherwise.
  ~ReadOnlyFile() {
    if (how_ == How::immutable) {
      run_process({.argv = {"chattr", "-i", path_.string()}, .env = base_environment()});
    }
  }
  // Not copyable, so the flag is cleared by one destructor only.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // How the file was made unwritable; none means root with neither chattr nor setpriv usable.
  enum class How { none, permissions, immutable, as_nobody };
  How how() const { return how_; }

 private:
  std::filesystem::path path_;
  How how_ = How::none;
};

// With the cache file present but unwritable, the run must report "Error opening QUIPLET.CFG" with
// the usage text and leave the file's bytes untouched.
TEST(FailedRunCache, ReadOnlyCacheFileCannotBeOpened) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "A usable line\n");
  // A 15-character cache record; its only role is to be compared byte for byte at the end.
  write_file(dir.work() / "quiplet.cfg", "000000140000001");
  ReadOnlyFile read_only(dir.work() / "quiplet.cfg");
  // Built by hand rather than through run_quiplet so its words can be changed before the run; no
  // QUIPLET is set, so the cache file is quiplet.cfg in the work directory.
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  switch (read_only.how()) {
    case ReadOnlyFile::How::none:
      // GTEST_SKIP returns from the test, so this case does not fall through into the next.
      GTEST_SKIP() << "running as root without chattr or setpriv: no way to make a file "
                      "that cannot be opened for writing";
    case ReadOnlyFile::How::as_nobody:
      // Only an unprivileged run is held back by the read-only bits, so the macro is handed the
      // command words and the directory, and may skip the test.
      RUN_UNPRIVILEGED_OR_SKIP(launch.argv, dir);
      break;
    case ReadOnlyFile::How::permissions:
    case ReadOnlyFile::How::immutable:
      break;
  }
  ProcessResult result = run_process(launch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error opening QUIPLET.CFG\r\n");
  EXPECT_EQ(result.out, usage_bytes());
  // A byte comparison shows the file was neither truncated nor rewritten.
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), "000000140000001");
}

}  // namespace
}  // namespace e2e
