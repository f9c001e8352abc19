// Where the run looks for the user's files and keeps its count, when those
// places are odd: environment values of any length, a current directory
// the user may not write, a cache folder planted as a link by someone
// else, the user's own tagline file unreadable, and runs that end before
// they count anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr size_t LONG_VALUE = 80000;

/// A machine whose user keeps a tagline file of their own (harness/data)
/// and has an empty home (harness/home); the current directory holds no
/// tagline file, so a plain run takes the user's and keeps its count in
/// the user's cache folder.
struct UserMachine {
  UserMachine() {
    fs::create_directories(user_file().parent_path());
    fs::create_directory(home());
    write_file(user_file(), tagline_file(twelve_equal_taglines()));
  }
  fs::path user_file() const { return dir.harness() / "data" / "quiplet" / "TAGLINES.TXT"; }
  fs::path home() const { return dir.harness() / "home"; }
  /// The words and settings of a plain run on this machine, `extra` last.
  ProcessLaunch launch(const std::vector<std::string>& words,
                       const std::vector<std::string>& extra = {}) const {
    ProcessLaunch run{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
    run.argv.insert(run.argv.end(), words.begin(), words.end());
    run.env.push_back("HOME=" + home().string());
    run.env.push_back("XDG_DATA_HOME=" + (dir.harness() / "data").string());
    for (const std::string& setting : extra) {
      set_variable(run.env, setting);
    }
    return run;
  }
  /// Puts "NAME=value" in `env` in place of any earlier value of NAME.
  static void set_variable(std::vector<std::string>& env, const std::string& setting) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& old) { return old.starts_with(name); });
    env.push_back(setting);
  }

  TestDir dir;
};

struct LongValueCase {
  const char* variable;
  int status;
  std::string err;
};

void PrintTo(const LongValueCase& c, std::ostream* out) {
  *out << c.variable;
}

class LongEnvironmentValue : public testing::TestWithParam<LongValueCase> {};

// Each variable the program reads, 80,000 characters long, as one name and
// as as many directories as it can hold, on a terminal: no crash, and the
// run ends as it would with any value that names nothing usable. A cache
// place that cannot be named costs a count, never the run.
TEST_P(LongEnvironmentValue, EndsTheRunAsAnyUnusableValueWould) {
  const LongValueCase& c = GetParam();
  std::string many_directories;
  while (many_directories.size() < LONG_VALUE) {
    many_directories += "/d";
  }
  for (const std::string& value : {"/" + std::string(LONG_VALUE, 'x'), many_directories}) {
    UserMachine machine;
    ProcessLaunch launch = machine.launch({"/Obox.txt"}, {"TERM=xterm"});
    UserMachine::set_variable(launch.env, std::string(c.variable) + "=" + value);
    launch.pseudo_terminal = true;
    launch.stdout_kind = StandardOutput::terminal;
    ProcessResult result = run_process(launch);

    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.err, c.err);
    if (c.status == 0) {
      expect_twelve_line_box(read_file(machine.dir.work() / "box.txt"), std::nullopt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variables, LongEnvironmentValue,
    testing::Values(LongValueCase{"HOME", 0, ""}, LongValueCase{"XDG_CACHE_HOME", 0, ""},
                    // No user's file there, and no sample beside the built program.
                    LongValueCase{"XDG_DATA_HOME", 1, "Cannot find/open TAGLINES.TXT\r\n"},
                    LongValueCase{"QUIPLET", 1, "Error creating QUIPLET.CFG\r\n"},
                    LongValueCase{"TERM", 0, ""}, LongValueCase{"TERMINFO", 0, ""},
                    LongValueCase{"LANG", 0, ""}, LongValueCase{"LC_ALL", 0, ""},
                    LongValueCase{"NO_COLOR", 0, ""}),
    [](const testing::TestParamInfo<LongValueCase>& info) { return info.param.variable; });

constexpr fs::perms READ_AND_SEARCH = fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;

/// Runs `launch` in a current directory on a file system mounted read-only,
/// through a private mount, which only root may make. Why it cannot be done
/// here, or nothing.
std::string on_read_only_file_system(ProcessLaunch& launch) {
  if (geteuid() != 0) {
    return "only root can mount a read-only file system for one process";
  }
  const std::string mount_and_run =
      "mount -t tmpfs -o ro quiplet-test \"$1\" && cd \"$1\" && shift && exec \"$@\"";
  std::vector<std::string> words = {"unshare", "--mount",          "sh", "-c", mount_and_run,
                                    "sh",      launch.cwd.string()};
  ProcessLaunch probe{.argv = words, .env = base_environment()};
  probe.argv.push_back("true");
  if (run_process(probe).status != 0) {
    return "unshare cannot mount a file system here";
  }
  launch.argv.insert(launch.argv.begin(), words.begin(), words.end());
  return "";
}

enum class ClosedBy { permissions, read_only_file_system };

struct ClosedDirectoryCase {
  const char* name;
  ClosedBy closed_by;
  /// QUIPLET names the closed directory: the user chose the place.
  bool chosen = false;
  /// The directory holds a cache of the administrator's first run there,
  /// which the user may not write.
  bool holds_anothers_cache = false;
};

void PrintTo(const ClosedDirectoryCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosedCurrentDirectory : public testing::TestWithParam<ClosedDirectoryCase> {};

// The man page's first run, from a directory the user may not write: the
// count is only a speed-up, so the file is counted without a cache, in
// silence. Nothing goes to the user's cache folder either, where one
// record keyed by size would serve unrelated files. A place QUIPLET
// chose is still reported.
TEST_P(ClosedCurrentDirectory, CountsWithoutACacheUnlessQuipletChoseIt) {
  const ClosedDirectoryCase& c = GetParam();
  UserMachine machine;
  const TestDir& dir = machine.dir;
  const fs::path tags = dir.harness() / "share" / "TAGLINES.TXT";
  fs::create_directory(tags.parent_path());
  write_file(tags, tagline_file(twelve_equal_taglines()));
  std::vector<std::string> extra;
  if (c.chosen) {
    extra.push_back("QUIPLET=" + dir.work().string());
  }
  ProcessLaunch launch = machine.launch({"/T" + tags.string()}, extra);
  if (c.holds_anothers_cache) {
    write_file(dir.work() / "quiplet.cfg", "000000990000005");
  }
  if (c.closed_by == ClosedBy::permissions) {
    fs::permissions(dir.work(), READ_AND_SEARCH);
    RUN_UNPRIVILEGED_OR_SKIP(launch.argv, dir);
  } else if (std::string why_not = on_read_only_file_system(launch); !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  if (c.chosen) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.holds_anothers_cache ? "Error opening QUIPLET.CFG\r\n"
                                                 : "Error creating QUIPLET.CFG\r\n");
    EXPECT_EQ(result.out, usage_bytes());
  } else {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::optional<Footer> footer = find_footer(result.out);
    ASSERT_TRUE(footer) << result.out;
    EXPECT_EQ(footer->line_count, 12);
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root())), "");
  fs::permissions(dir.work(), fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ClosedCurrentDirectory,
    testing::Values(ClosedDirectoryCase{"ReadOnlyDirectoryAsAnotherUser", ClosedBy::permissions},
                    ClosedDirectoryCase{"ReadOnlyFileSystem", ClosedBy::read_only_file_system},
                    ClosedDirectoryCase{"QuipletNamesAReadOnlyDirectory", ClosedBy::permissions,
                                        true},
                    ClosedDirectoryCase{"QuipletNamesAReadOnlyFileSystem",
                                        ClosedBy::read_only_file_system, true},
                    ClosedDirectoryCase{"ReadOnlyDirectoryHoldingAnothersCache",
                                        ClosedBy::permissions, false, true},
                    ClosedDirectoryCase{"QuipletNamesAReadOnlyDirectoryHoldingAnothersCache",
                                        ClosedBy::permissions, true, true}),
    [](const testing::TestParamInfo<ClosedDirectoryCase>& info) { return info.param.name; });

// XDG_CACHE_HOME is a shared sticky directory such as /tmp, where another
// user has made "quiplet" a link to a private folder of the user's. The
// link is not followed, as one in place of an output file there would not
// be: the run counts without a cache, and the folder stays as it was.
TEST(PlantedCacheFolder, LinkOfAnotherUserInASharedDirectoryIsNotFollowed) {
  UserMachine machine;
  const TestDir& dir = machine.dir;
  const fs::path shared = dir.root() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path secret = dir.harness() / "secret";
  fs::create_directory(secret);
  fs::permissions(secret, fs::perms::owner_all);
  ProcessLaunch plant{.argv = {"ln", "-s", secret.string(), (shared / "quiplet").string()},
                      .env = base_environment()};
  if (geteuid() != 0) {
    GTEST_SKIP() << "a link of another user's can be planted only by root";
  }
  RUN_UNPRIVILEGED_OR_SKIP(plant.argv, dir);
  ASSERT_EQ(run_process(plant).status, 0);
  const TreeState before = tree_state(dir.root());

  ProcessResult result =
      run_process(machine.launch({"/Obox.txt"}, {"XDG_CACHE_HOME=" + shared.string()}));

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_empty(secret));
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/box.txt"}), "");
}

enum class Runner { owner, nobody };

struct UserFileCase {
  const char* name;
  /// Puts something that cannot be read where the user's file belongs.
  void (*spoil)(const fs::path& user_file);
  /// Who runs the program: root reads any file, whatever its mode.
  Runner runner = Runner::owner;
};

void PrintTo(const UserFileCase& c, std::ostream* out) {
  *out << c.name;
}

class UnreadableUserFile : public testing::TestWithParam<UserFileCase> {};

// The user's own tagline file is theirs to mend, as one in the current
// directory is: reported by its path, never passed over for the sample.
TEST_P(UnreadableUserFile, IsReportedByItsPath) {
  const UserFileCase& c = GetParam();
  UserMachine machine;
  c.spoil(machine.user_file());
  ProcessLaunch launch = machine.launch({});
  if (c.runner == Runner::nobody) {
    RUN_UNPRIVILEGED_OR_SKIP(launch.argv, machine.dir);
  }
  const TreeState before = tree_state(machine.dir.root());

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Cannot find/open " + machine.user_file().string() + "\r\n");
  EXPECT_EQ(result.out, usage_bytes());
  EXPECT_EQ(unexpected_changes(before, tree_state(machine.dir.root())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableUserFile,
    testing::Values(UserFileCase{"LinkToNothing",
                                 [](const fs::path& file) {
                                   fs::remove(file);
                                   fs::create_symlink(file.parent_path() / "gone.txt", file);
                                 }},
                    UserFileCase{
                        "NoReadPermission",
                        [](const fs::path& file) { fs::permissions(file, fs::perms::owner_write); },
                        Runner::nobody}),
    [](const testing::TestParamInfo<UserFileCase>& info) { return info.param.name; });

// A run that ends before it counts, in a directory without a tagline file
// (so that the user's own file would be counted into the user's cache
// folder), makes no cache folder.
TEST(RunThatCountsNothing, MakesNoCacheFolder) {
  const std::vector<std::string> runs[] = {
      {"/?"}, {"/help"}, {"/Bpurple"}, {"/Omissing/box.txt"}, {"/Obox.txt", "/Fmauve"}};
  for (const std::vector<std::string>& words : runs) {
    UserMachine machine;
    ProcessResult result = run_process(machine.launch(words));
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1) << words[0];
    EXPECT_TRUE(fs::is_empty(machine.home())) << words[0];
  }
}

}  // namespace
}  // namespace e2e
