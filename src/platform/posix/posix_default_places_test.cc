#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/default_places.h"
#include "platform/memory_platform.h"
#include "platform/test_scratch_dir.h"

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

  ScratchDir dir_;
  MemoryEnvironment environment_;
};

TEST_F(PosixUserCache, MissingDirectoriesAreMadeForTheUserAlone) {
  dir_.make_dir("home");
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_EQ(cache_path(), dir_.at("home/.cache/quiplet/quiplet.cfg"));
  EXPECT_EQ(mode_of(dir_.at("home/.cache")), 0700u);
  EXPECT_EQ(mode_of(dir_.at("home/.cache/quiplet")), 0700u);

  environment_.variables["XDG_CACHE_HOME"] = dir_.at("deep/er/cache");
  EXPECT_EQ(cache_path(), dir_.at("deep/er/cache/quiplet/quiplet.cfg"));
  EXPECT_EQ(mode_of(dir_.at("deep/er/cache/quiplet")), 0700u);
}

TEST_F(PosixUserCache, DirectoryOthersMayWriteIsNotUsed) {
  dir_.make_dir("home/.cache/quiplet");
  chmod(dir_.at("home/.cache/quiplet").c_str(), 0777);
  environment_.variables["HOME"] = dir_.at("home");
  EXPECT_EQ(cache_path(), std::nullopt);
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
  EXPECT_EQ(cache_path(), std::nullopt);
  EXPECT_TRUE(dir_.list("home").empty());
}

TEST_F(PosixUserCache, NoHomeNoCache) {
  EXPECT_EQ(cache_path(), std::nullopt);
  environment_.variables["XDG_CACHE_HOME"] = "cache";
  EXPECT_EQ(cache_path(), std::nullopt);
}

}  // namespace
}  // namespace quiplet
