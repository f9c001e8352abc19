// Someone else who can write the directory of quiplet.cfg plants a link
// there to one of the victim's files, or keeps swapping the files quiplet
// reads: the run refuses the cache file or keeps its facts straight, and no
// file of the victim's changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "source/cache.h"
#include "unprivileged.h"

using quiplet::format_record;
using quiplet::record_for;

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

/// Swaps `name` between the prepared entries `first` and `second` by
/// renaming copies over it (each rename is atomic) until stopped.
class Swapper {
 public:
  Swapper(fs::path name, std::function<void(const fs::path&, int)> make)
      : name_(std::move(name)), make_(std::move(make)) {
    // The first entry is in place before any run looks at the name: a run
    // that started before it would find no entry at all.
    swap_in(0);
    thread_ = std::thread([this] { run(); });
  }
  ~Swapper() {
    stop_ = true;
    thread_.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  void swap_in(int turn) {
    fs::path spare = name_;
    spare += ".next";
    std::error_code ignored;
    fs::remove(spare, ignored);
    make_(spare, turn % 2);
    fs::rename(spare, name_, ignored);
  }
  void run() {
    for (int turn = 1; !stop_; ++turn) {
      swap_in(turn);
    }
  }

  fs::path name_;
  std::function<void(const fs::path&, int)> make_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

constexpr int RACING_RUNS = 60;

// The link flips between a missing target and the victim's file while runs
// go on: a look at the name and a later open of it could each see another
// target. No run may write the victim's file or make the missing one.
TEST(RacingCacheLink, FlippingTargetsNeverReachTheVictim) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.harness() / "victim.txt", VICTIM_TEXT);
  const FileState victim = file_state(dir.harness() / "victim.txt");
  const fs::path missing = dir.harness() / "missing.txt";
  int refused = 0;
  {
    Swapper swapper(dir.work() / "quiplet.cfg", [&](const fs::path& spare, int turn) {
      std::error_code ignored;
      fs::create_symlink(turn == 0 ? missing : dir.harness() / "victim.txt", spare, ignored);
    });
    for (int run = 0; run < RACING_RUNS; ++run) {
      ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
      ASSERT_FALSE(result.timed_out);
      refused += result.err == CANNOT_OPEN && result.status == 1 ? 1 : 0;
    }
  }
  EXPECT_EQ(refused, RACING_RUNS);
  EXPECT_EQ(file_state(dir.harness() / "victim.txt"), victim);
  EXPECT_FALSE(fs::exists(missing));
}

// Two tagline files of different sizes are renamed over TAGLINES.TXT in
// turn while runs count it: each record must pair a file's size with that
// same file's count, and each box must come from the file counted.
TEST(RacingTaglineFile, SizeAndCountAlwaysComeFromOneFile) {
  TestDir dir;
  const std::string twelve = tagline_file(twelve_equal_taglines());
  const std::string five = tagline_file(std::vector<std::string>(5, "Five of these"));
  const std::string records[] = {format_record(record_for(twelve.size(), 12)),
                                 format_record(record_for(five.size(), 5))};
  write_file(dir.work() / "TAGLINES.TXT", twelve);
  int mismatched = 0;
  {
    Swapper swapper(dir.work() / "TAGLINES.TXT", [&](const fs::path& spare, int turn) {
      write_file(spare, turn == 0 ? twelve : five);
    });
    for (int run = 0; run < RACING_RUNS; ++run) {
      fs::remove(dir.work() / "quiplet.cfg");
      ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
      ASSERT_FALSE(result.timed_out);
      ASSERT_EQ(result.status, 0) << result.err;
      std::string record = read_file(dir.work() / "quiplet.cfg");
      std::optional<Footer> footer = find_footer(read_file(dir.work() / "out.txt"));
      ASSERT_TRUE(footer);
      bool paired = (record == records[0] && footer->line_count == 12) ||
                    (record == records[1] && footer->line_count == 5);
      mismatched += paired ? 0 : 1;
      EXPECT_TRUE(paired) << "record " << record << ", box of " << footer->line_count;
    }
  }
  EXPECT_EQ(mismatched, 0);
}

}  // namespace
}  // namespace e2e
