#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/default_places.h"
#include "testing/platform/memory_platform.h"
#include "testing/platform/win_scratch.h"

namespace quiplet {
namespace {

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Naming the cache makes nothing; only a run about to count has the
// folder made.
TEST(Win32DefaultPlaces, CacheFolderIsMadeOnlyWhenPrepared) {
  WinScratch local;
  MemoryEnvironment environment;
  environment.variables["LOCALAPPDATA"] = local.path();
  std::unique_ptr<DefaultPlaces> places = make_default_places(environment);

  EXPECT_EQ(places->user_cache_path(), local.path() + "\\quiplet\\quiplet.cfg");
  EXPECT_FALSE(is_folder(local.path() + "\\quiplet"));
  EXPECT_TRUE(places->prepare_user_cache());
  EXPECT_TRUE(is_folder(local.path() + "\\quiplet"));
}

// A value longer than any path Windows takes names nothing and makes
// nothing: the run counts without a cache, or looks for no file of the
// user's.
TEST(Win32DefaultPlaces, FoldersPastThePathLimitNameNothing) {
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"}) {
    MemoryEnvironment environment;
    environment.variables[variable] = "C:\\" + std::string(80000, 'x');
    std::unique_ptr<DefaultPlaces> places = make_default_places(environment);
    EXPECT_EQ(places->user_cache_path(), std::nullopt) << variable;
    EXPECT_FALSE(places->prepare_user_cache()) << variable;
    EXPECT_EQ(places->user_tagline_path(), std::nullopt) << variable;
  }
}

TEST(Win32DefaultPlaces, HoldsWhatIsThereReadableOrNot) {
  WinScratch local;
  MemoryEnvironment environment;
  std::unique_ptr<DefaultPlaces> places = make_default_places(environment);
  const std::string file = local.path() + "\\TAGLINES.TXT";
  std::ofstream(file) << "one\n";
  EXPECT_TRUE(places->holds(file));
  EXPECT_FALSE(places->holds(local.path() + "\\NONE.TXT"));
  EXPECT_FALSE(places->holds(local.path() + "\\" + std::string(40000, 'x')));
}

}  // namespace
}  // namespace quiplet
