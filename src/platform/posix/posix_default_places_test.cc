#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/default_places.h"
#include "testing/platform/memory_platform.h"
#include "testing/platform/test_scratch_dir.h"

namespace quiplet {
namespace {

struct DataHomeCase {
  std::map<std::string, std::string> variables;
  std::optional<std::string> path;
};

TEST(PosixDefaultPlaces, UserFileFollowsTheXdgRules) {
  const DataHomeCase cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}, "/x/data/quiplet/TAGLINES.TXT"},
      {{{"HOME", "/h"}}, "/h/.local/share/quiplet/TAGLINES.TXT"},
      // A relative or empty XDG value is ignored, as the rules say.
      {{{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}}, "/h/.local/share/quiplet/TAGLINES.TXT"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/quiplet/TAGLINES.TXT"},
      {{{"HOME", "/"}}, "/.local/share/quiplet/TAGLINES.TXT"},
      {{}, std::nullopt},
      {{{"HOME", "h"}}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
      // The file system would read the backslash as a separator.
      {{{"HOME", "/h\\x"}}, std::nullopt},
  };
  for (const DataHomeCase& c : cases) {
    MemoryEnvironment environment;
    environment.variables = c.variables;
    std::string shown;
    for (const auto& [name, value] : c.variables) {
      shown += name + "=" + value + " ";
    }
    EXPECT_EQ(make_default_places(environment)->user_tagline_path(), c.path) << shown;
  }
}

mode_t mode_of(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class PosixUserCache : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  std::optional<std::string> cache_path() {
    return make_default_places(environment_)->user_cache_path();
  }
  bool prepare() { return make_default_places(environment_)->prepare_user_cache(); }

  ScratchDir dir_;
  MemoryEnvironment environment_;
};

TEST_F(PosixUserCache, MissingDirectoriesAreMadeForTheUserAlone) {
  dir_.make_dir("home");
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_TRUE(prepare());
  EXPECT_EQ(cache_path(), dir_.at("home/.cache/quiplet/quiplet.cfg"));
  EXPECT_EQ(mode_of(dir_.at("home/.cache")), 0700u);
  EXPECT_EQ(mode_of(dir_.at("home/.cache/quiplet")), 0700u);

  environment_.variables["XDG_CACHE_HOME"] = dir_.at("deep/er//cache/");
  EXPECT_TRUE(prepare());
  EXPECT_EQ(mode_of(dir_.at("deep/er/cache/quiplet")), 0700u);
}

// Only a run that keeps a count makes the directory.
TEST_F(PosixUserCache, NamingTheCacheMakesNothing) {
  dir_.make_dir("home");
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_EQ(cache_path(), dir_.at("home/.cache/quiplet/quiplet.cfg"));
  EXPECT_TRUE(dir_.list("home").empty());
}

TEST_F(PosixUserCache, DirectoryOthersMayWriteIsNotUsed) {
  dir_.make_dir("home/.cache/quiplet");
  chmod(dir_.at("home/.cache/quiplet").c_str(), 0777);
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_FALSE(prepare());
  EXPECT_EQ(mode_of(dir_.at("home/.cache/quiplet")), 0777u) << "left as it was";
}

TEST_F(PosixUserCache, NothingIsMadeInAnotherUsersDirectory) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can give a directory to another user";
  }
  // Root with the HOME of another user, as sudo may leave it.
  dir_.make_dir("home");
  ASSERT_EQ(chown(dir_.at("home").c_str(), 65534, 65534), 0);
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_FALSE(prepare());
  EXPECT_TRUE(dir_.list("home").empty());
}

TEST_F(PosixUserCache, NoHomeNoCache) {
  EXPECT_EQ(cache_path(), std::nullopt);
  EXPECT_FALSE(prepare());
  environment_.variables["XDG_CACHE_HOME"] = "cache";
  EXPECT_EQ(cache_path(), std::nullopt);
  EXPECT_FALSE(prepare());
}

/// A value far past the system's path limit, in the shapes that cost most:
/// one long name, and as many directories as it can hold.
struct LongValueCase {
  const char* name;
  std::string value;
};

TEST_F(PosixUserCache, ValuesPastThePathLimitNameNothingAndMakeNothing) {
  std::string many_directories;
  while (many_directories.size() < 80000) {
    many_directories += "/d";
  }
  const LongValueCase cases[] = {
      {"one long name", dir_.at("") + std::string(80000, 'h')},
      {"many directories", dir_.at("") + many_directories},
      {"just past the limit", dir_.at("") + std::string(PATH_MAX, 'h')},
  };
  for (const LongValueCase& c : cases) {
    for (const char* variable : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      environment_.variables = {{variable, c.value}};
      std::unique_ptr<DefaultPlaces> places = make_default_places(environment_);
      EXPECT_EQ(places->user_cache_path(), std::nullopt) << variable << ", " << c.name;
      EXPECT_FALSE(places->prepare_user_cache()) << variable << ", " << c.name;
      EXPECT_EQ(places->user_tagline_path(), std::nullopt) << variable << ", " << c.name;
    }
  }
  EXPECT_TRUE(dir_.list("").empty());
}

/// A link on the way to the cache directory, and who planted it where.
struct CacheLinkCase {
  const char* name;
  /// The directory holding the link is world-writable and sticky, as /tmp.
  bool sticky = true;
  /// Owners of the link and of its directory; -1 is the user running.
  int link_owner = 65534;
  int directory_owner = -1;
  bool followed = false;
};

// XDG_CACHE_HOME in a shared directory where "quiplet" is a link to a
// private folder of the user's: written to only when nobody else could
// have put the link there, by the rule that outputs in such directories
// keep.
TEST_F(PosixUserCache, LinkIsFollowedOnlyWhenNoThirdUserPlantedIt) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can give a link to another user";
  }
  const CacheLinkCase cases[] = {
      {.name = "another user's link"},
      {.name = "own link", .link_owner = -1, .followed = true},
      {.name = "directory owner's link", .directory_owner = 65534, .followed = true},
      {.name = "not sticky", .sticky = false, .followed = true},
  };
  for (const CacheLinkCase& c : cases) {
    ScratchDir dir;
    dir.make_dir("shared");
    dir.make_dir("private");
    ASSERT_EQ(chmod(dir.at("private").c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.at("shared").c_str(), c.sticky ? 01777 : 0777), 0);
    const uid_t own = geteuid();
    ASSERT_EQ(chown(dir.at("shared").c_str(), c.directory_owner < 0 ? own : 65534, 0), 0);
    ASSERT_EQ(symlink(dir.at("private").c_str(), dir.at("shared/quiplet").c_str()), 0);
    ASSERT_EQ(lchown(dir.at("shared/quiplet").c_str(), c.link_owner < 0 ? own : 65534, 0), 0);
    environment_.variables = {{"XDG_CACHE_HOME", dir.at("shared")}};
    EXPECT_EQ(prepare(), c.followed) << c.name;
  }
}

}  // namespace
}  // namespace quiplet
