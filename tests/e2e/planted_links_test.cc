// Someone else who can write the directory of quiplet.cfg plants a link
// there to one of the victim's files: the run refuses the cache file, and no
// file of the victim's changes. Links and files swapped while runs go on
// are in timing/racing_test.cc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string CANNOT_OPEN = "Error opening QUIPLET.CFG\r\n";
const std::string VICTIM_TEXT = "The victim's own file, which no run may touch.\n";

struct LinkCase {
  const char* name;
  /// Plants quiplet.cfg in `shared`; the victim's file is harness/victim.txt.
  /// Returns why it cannot be planted here, or nothing.
  std::function<std::string(const TestDir&, const fs::path& shared)> plant;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

/// A directory that everybody may write to, as a shared QUIPLET directory.
fs::path make_shared_directory(const TestDir& dir) {
  fs::path shared = dir.root() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  return shared;
}

class PlantedCacheLink : public testing::TestWithParam<LinkCase> {};

TEST_P(PlantedCacheLink, IsRefusedAndNothingItLeadsToChanges) {
  const LinkCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.harness() / "victim.txt", VICTIM_TEXT);
  fs::path shared = make_shared_directory(dir);
  if (std::string why_not = c.plant(dir, shared); !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"}, {"QUIPLET=" + shared.string()});

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, CANNOT_OPEN);
  EXPECT_EQ(result.out, usage_bytes());
  EXPECT_EQ(read_file(dir.harness() / "victim.txt"), VICTIM_TEXT);
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/out.txt"}), "");
}

std::string symlink_to(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
  return {};
}

/// Plants the link as another user when the tests run as root, as a second
/// user of the machine would: through setpriv, as the nobody user.
std::string symlink_as_another_user(const TestDir& dir, const fs::path& target,
                                    const fs::path& link) {
  ProcessLaunch launch{.argv = {"ln", "-s", target.string(), link.string()},
                       .env = base_environment()};
  if (std::string why_not = run_unprivileged(launch.argv, dir); !why_not.empty()) {
    return why_not;
  }
  ProcessResult result = run_process(launch);
  return result.status == 0 ? "" : "the link could not be planted: " + result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedCacheLink,
    testing::Values(LinkCase{"SymbolicLinkToVictimsFile",
                             [](const TestDir& dir, const fs::path& shared) {
                               return symlink_to(dir.harness() / "victim.txt",
                                                 shared / "quiplet.cfg");
                             }},
                    // A hard link is the victim's file itself under a second name.
                    LinkCase{"HardLinkToVictimsFile",
                             [](const TestDir& dir, const fs::path& shared) {
                               fs::create_hard_link(dir.harness() / "victim.txt",
                                                    shared / "quiplet.cfg");
                               return std::string();
                             }},
                    // Following it would create a file where the link points.
                    LinkCase{"SymbolicLinkToMissingFile",
                             [](const TestDir& dir, const fs::path& shared) {
                               return symlink_to(dir.harness() / "made-by-link.txt",
                                                 shared / "quiplet.cfg");
                             }},
                    LinkCase{"SymbolicLinkToDirectory",
                             [](const TestDir& dir, const fs::path& shared) {
                               return symlink_to(dir.harness(), shared / "quiplet.cfg");
                             }},
                    LinkCase{"SymbolicLinkPlantedByAnotherUser",
                             [](const TestDir& dir, const fs::path& shared) {
                               return symlink_as_another_user(dir, dir.harness() / "victim.txt",
                                                              shared / "quiplet.cfg");
                             }},
                    // An attacker's FIFO: never opened for writing, never waited on.
                    LinkCase{"Fifo",
                             [](const TestDir&, const fs::path& shared) {
                               return mkfifo((shared / "quiplet.cfg").c_str(), 0666) == 0
                                          ? std::string()
                                          : std::string("mkfifo failed");
                             }}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

struct OutputLinkCase {
  const char* name;
  /// The shared directory's mode: world-writable, sticky or not.
  fs::perms mode = fs::perms::all | fs::perms::sticky_bit;
  /// The shared directory belongs to the nobody user rather than the runner.
  bool directory_of_nobody = false;
  /// The link is planted by the nobody user, else by the user running quiplet.
  bool planted_by_nobody = true;
  /// Where the link points, under harness/; victim.txt exists.
  const char* target = "victim.txt";
  bool followed = false;
};

void PrintTo(const OutputLinkCase& c, std::ostream* out) {
  *out << c.name;
}

class OutputLinkInSharedDirectory : public testing::TestWithParam<OutputLinkCase> {};

// /O names box.txt in a directory that everybody may write to, such as
// /tmp, where a symbolic link stands in its place. Many systems let the
// kernel refuse to follow a link there that a third user planted; where it
// does not, quiplet must: the output is refused, and nothing the link leads
// to is made or written. A link of the user's own, or of the directory's
// owner, is followed as anywhere else, and so is any link in a directory
// without the sticky bit, where others could replace the file itself.
TEST_P(OutputLinkInSharedDirectory, IsFollowedOnlyWhenNoThirdUserPlantedIt) {
  const OutputLinkCase& c = GetParam();
  if (c.planted_by_nobody && geteuid() != 0) {
    GTEST_SKIP() << "a link of another user's can be planted only by root";
  }
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.harness() / "victim.txt", VICTIM_TEXT);
  const fs::path shared = dir.root() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, c.mode);
  if (c.directory_of_nobody && chown(shared.c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "the shared directory cannot be given to the nobody user";
  }
  const fs::path target = dir.harness() / c.target;
  if (std::string why_not = c.planted_by_nobody
                                ? symlink_as_another_user(dir, target, shared / "box.txt")
                                : symlink_to(target, shared / "box.txt");
      !why_not.empty()) {
    GTEST_SKIP() << why_not;
  }
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), {"/O../shared/box.txt"});

  ASSERT_FALSE(result.timed_out);
  if (c.followed) {
    EXPECT_EQ(result.status, 0) << result.err;
    expect_twelve_line_box(read_file(target), std::nullopt);
    EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()),
                                 {"harness/" + std::string(c.target), "work/quiplet.cfg"}),
              "");
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot find/open ../shared/box.txt\r\n");
    EXPECT_EQ(result.out, usage_bytes());
    EXPECT_EQ(unexpected_changes(before, tree_state(dir.root())), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLinkInSharedDirectory,
    testing::Values(
        OutputLinkCase{.name = "AnotherUsersLinkToTheVictimsFile"},
        // Following it would make the file where it points.
        OutputLinkCase{.name = "AnotherUsersLinkToAMissingFile", .target = "made-by-link.txt"},
        // The user's own link, in a directory of the nobody user's.
        OutputLinkCase{.name = "OwnLink",
                       .directory_of_nobody = true,
                       .planted_by_nobody = false,
                       .followed = true},
        OutputLinkCase{
            .name = "DirectoryOwnersLink", .directory_of_nobody = true, .followed = true},
        OutputLinkCase{.name = "NotSticky", .mode = fs::perms::all, .followed = true}),
    [](const testing::TestParamInfo<OutputLinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
