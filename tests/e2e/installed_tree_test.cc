// The program as an install puts it in place, run as a new user first runs
// it: from a directory with no tagline file, it shows one from the sample
// installed beside it, and leaves the directory it runs in as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "file_state.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

/// The lines of a text file with CR LF or LF line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) {
      line.pop_back();
    }
    lines.push_back(line);
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

enum class User { owner, nobody };

struct InstalledCase {
  const char* name;
  User user;
  /// The directory the program runs in may not be written.
  bool read_only_directory;
  /// HOME is a directory the user may write, where the count is kept.
  bool writable_home;
};

void PrintTo(const InstalledCase& c, std::ostream* out) {
  *out << c.name;
}

class InstalledTree : public testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledTree, ShowsATaglineFromItsSampleAndLeavesTheDirectoryAlone) {
  const InstalledCase& c = GetParam();
  TestDir dir;
  std::vector<std::string> prefix_words;
  if (c.user == User::nobody) {
    RUN_UNPRIVILEGED_OR_SKIP(prefix_words, dir);
  }
  const fs::path prefix = dir.harness() / "prefix";
  ProcessResult install =
      run_process({.argv = {"cmake", "--install", QUIPLET_BUILD_DIR, "--prefix", prefix.string()},
                   .env = base_environment()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::vector<std::string> sample =
      lines_of(read_file(prefix / "share" / "quiplet" / "TAGLINES.TXT"));
  ASSERT_FALSE(sample.empty());

  const fs::path home = dir.harness() / "home";
  fs::create_directory(home);
  // A home is its user's own: the program makes its cache folder only in a
  // folder that belongs to the user running it.
  if (c.writable_home && c.user == User::nobody) {
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  }
  if (c.read_only_directory) {
    fs::permissions(dir.work(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
  const TreeState before = tree_state(dir.work());

  ProcessLaunch launch{.argv = prefix_words, .env = base_environment(), .cwd = dir.work()};
  for (const std::string& word : quiplet_command()) {
    launch.argv.push_back(word == quiplet_path() ? (prefix / "bin" / "quiplet").string() : word);
  }
  launch.env.push_back("HOME=" + home.string());
  ProcessResult result = run_process(launch);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  bool shows_sample_line = false;
  for (const std::string& line : sample) {
    shows_sample_line =
        shows_sample_line || result.out.find("\xE2\x94\x82 " + line + " ") != std::string::npos;
  }
  EXPECT_TRUE(shows_sample_line) << result.out;
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.work())), "");
  const fs::path cache = home / ".cache" / "quiplet" / "quiplet.cfg";
  if (c.writable_home) {
    EXPECT_EQ(file_state(cache).size, 15u);
    EXPECT_EQ(file_state(cache.parent_path()).mode & 07777, 0700u);
  } else {
    EXPECT_FALSE(fs::exists(home / ".cache"));
  }
  fs::permissions(dir.work(), fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InstalledTree,
    testing::Values(InstalledCase{"EmptyDirectory", User::owner, false, true},
                    InstalledCase{"ReadOnlyDirectoryAsAnotherUser", User::nobody, true, false},
                    InstalledCase{"ReadOnlyDirectoryAsAnotherUserWithAHome", User::nobody, true,
                                  true}),
    [](const testing::TestParamInfo<InstalledCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
