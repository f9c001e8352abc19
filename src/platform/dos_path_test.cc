#include "platform/dos_path.h"
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

struct PathCase {
  const char* dos;
  const char* posix;
};

TEST(ToPosixPath, MapsSeparatorsAndDriveLetters) {
  const PathCase cases[] = {
      {"", ""},
      {"TAGLINES.TXT", "TAGLINES.TXT"},
      {"c:\\tags\\a.txt", "/tags/a.txt"},
      {"D:\\tags\\a.txt", "/tags/a.txt"},
      {"z:/tags/a.txt", "/tags/a.txt"},
      {"c:a.txt", "a.txt"},
      {"c:sub\\a.txt", "sub/a.txt"},
      {"c:", "."},
      {"c:\\", "/"},
      {"\\quiplet.cfg", "/quiplet.cfg"},
      {"sub\\dir/file.txt", "sub/dir/file.txt"},
      {"..\\up.txt", "../up.txt"},
      {"/home/me/tags.txt", "/home/me/tags.txt"},
      {"\\\\server\\share", "//server/share"},
      // Only a letter and a colon at the very start make a drive.
      {"1:a.txt", "1:a.txt"},
      {"ab:c", "ab:c"},
      {"sub\\c:a", "sub/c:a"},
      {":a", ":a"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(to_posix_path(c.dos), c.posix) << "from \"" << c.dos << "\"";
  }
}

TEST(SameNameIgnoringCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equal_ignoring_case("Tags.TXT", "tags.txt"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_TRUE(equal_ignoring_case("A-Z_[]", "a-z_[]"));
  EXPECT_FALSE(equal_ignoring_case("tags.txt", "tags.txt2"));
  // '[' and '{' differ from 'Z' and 'z' by the same distance as the cases.
  EXPECT_FALSE(equal_ignoring_case("[", "{"));
  EXPECT_FALSE(equal_ignoring_case("@", "`"));
  // Latin-1 / code-page bytes are compared as they stand.
  EXPECT_FALSE(equal_ignoring_case("\xC4", "\xE4"));
  EXPECT_FALSE(equal_ignoring_case("\x8E", "\x84"));
}

}  // namespace
}  // namespace quiplet
