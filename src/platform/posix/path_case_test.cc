#include "platform/posix/path_case.h"

#include <gtest/gtest.h>

#include "testing/platform/test_scratch_dir.h"

namespace quiplet {
namespace {

class PathCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    dir_.write("Tags.TXT", "top\n");
    dir_.make_dir("Home/Me");
    dir_.write("Home/Me/Tags.txt", "mine\n");
    dir_.make_dir("multi");
    dir_.write("multi/tags.TXT", "");
    dir_.write("multi/Tags.txt", "");
    dir_.write("multi/TAGS.txt", "");
    dir_.make_dir("exact");
    dir_.write("exact/Note.txt", "");
    dir_.write("exact/note.txt", "");
  }

  ScratchDir dir_;
};

struct ResolveCase {
  std::string given;     // appended to the scratch directory's path
  std::string expected;  // likewise
};

TEST_F(PathCaseTest, MatchesEachComponentLikeDos) {
  const ResolveCase cases[] = {
      {"/tags.txt", "/Tags.TXT"},
      {"/TAGS.TXT", "/Tags.TXT"},
      // A path lowered by the option scan still finds mixed-case names.
      {"/home/me/tags.txt", "/Home/Me/Tags.txt"},
      {"\\HOME\\me\\TAGS.TXT", "/Home/Me/Tags.txt"},
      {"/home\\Me/tags.txt", "/Home/Me/Tags.txt"},
      // Several candidates, one of them as typed.
      {"/multi/tags.TXT", "/multi/tags.TXT"},
      {"/MULTI/Tags.txt", "/multi/Tags.txt"},
      // An exact match wins over the others.
      {"/exact/note.txt", "/exact/note.txt"},
      {"/exact/Note.txt", "/exact/Note.txt"},
      // Whatever is missing, and everything after it, is lowered: a new
      // file takes its name in lower case.
      {"/home/you/Tags.txt", "/Home/you/tags.txt"},
      {"/home/me/New.txt", "/Home/Me/new.txt"},
      {"/Nothing/Home/me", "/nothing/home/me"},
      // "." and ".." are kept; empty components collapse; a trailing "/" stays.
      {"/home/../tags.txt", "/Home/../Tags.TXT"},
      {"/./home/./me", "/./Home/./Me"},
      {"//home///me", "/Home/Me"},
      {"/home\\", "/Home/"},
      // A file is no directory: nothing is found below it.
      {"/tags.txt/X", "/Tags.TXT/x"},
      // A path that exists as written keeps its names, tidied the same way.
      {"//Home///Me/./Tags.txt", "/Home/Me/./Tags.txt"},
      {"/Home/../Tags.TXT", "/Home/../Tags.TXT"},
      {"/Home/Me/", "/Home/Me/"},
      // A file named with a trailing "/" is not found as written by the
      // system, yet its name is.
      {"/Tags.TXT/", "/Tags.TXT/"},
      {"/tags.txt/", "/Tags.TXT/"},
  };
  for (const ResolveCase& c : cases) {
    std::optional<std::string> resolved = resolve_dos_path(dir_.path() + c.given);
    ASSERT_TRUE(resolved.has_value()) << c.given;
    EXPECT_EQ(*resolved, dir_.path() + c.expected) << "from \"" << c.given << "\"";
  }
}

TEST_F(PathCaseTest, SeveralMatchesOnlyByCaseNameNothing) {
  for (const char* given :
       {"/multi/tags.txt", "/MULTI/tAgS.TxT", "/multi/TAGS.TXT/x", "/exact/NOTE.TXT"}) {
    EXPECT_EQ(resolve_dos_path(dir_.path() + given), std::nullopt) << given;
  }
  dir_.make_dir("Twin");
  dir_.make_dir("TWIN");
  EXPECT_EQ(resolve_dos_path(dir_.path() + "/twin/new.txt"), std::nullopt);
  EXPECT_EQ(resolve_dos_path(dir_.path() + "/Twin/New.txt"), dir_.path() + "/Twin/new.txt");
}

TEST_F(PathCaseTest, DriveLetterNamesTheRoot) {
  std::string dos = "C:" + with_backslashes(dir_.path()) + "\\home\\me\\tags.txt";
  EXPECT_EQ(resolve_dos_path(dos), dir_.path() + "/Home/Me/Tags.txt");
}

TEST_F(PathCaseTest, RelativePathsAreLookedUpInTheCurrentDirectory) {
  ChangedDirectory here(dir_.path());
  EXPECT_EQ(resolve_dos_path("tags.txt"), "Tags.TXT");
  EXPECT_EQ(resolve_dos_path("c:tags.txt"), "Tags.TXT");
  EXPECT_EQ(resolve_dos_path("home\\me\\TAGS.TXT"), "Home/Me/Tags.txt");
  EXPECT_EQ(resolve_dos_path("..\\" + std::filesystem::path(dir_.path()).filename().string() +
                             "\\tags.txt"),
            "../" + std::filesystem::path(dir_.path()).filename().string() + "/Tags.TXT");
  EXPECT_EQ(resolve_dos_path("c:"), ".");
}

TEST(ResolveDosPath, EmptyPathNamesNothing) {
  EXPECT_EQ(resolve_dos_path(""), std::nullopt);
}

}  // namespace
}  // namespace quiplet
