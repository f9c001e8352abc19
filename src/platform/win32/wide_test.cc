#include "platform/win32/wide.h"

#include <gtest/gtest.h>

#include <string>

namespace quiplet {
namespace {

TEST(Utf8AndWide, ConvertBothWays) {
  const std::string utf8 = "C:\\\xD0\xAE\xD0\xBB\xD1\x8F\\\xCE\xA9mega \xF0\x9F\x98\x80.txt";
  const std::wstring wide = L"C:\\\u042E\u043B\u044F\\\u03A9mega \U0001F600.txt";
  EXPECT_EQ(to_wide(utf8), wide);
  EXPECT_EQ(to_utf8(wide), utf8);
  EXPECT_EQ(to_wide(""), L"");
  EXPECT_EQ(to_utf8(L""), "");
  // A byte that is no UTF-8 cannot name a file: it becomes U+FFFD.
  EXPECT_EQ(to_wide("a\xFFz"), L"a\uFFFDz");
}

struct NativeCase {
  const char* name;
  std::string path;
  std::wstring expected;
};

// Windows' classic limit is 260 characters for the whole path; a path of
// 300 has no room under it, whichever way it is written.
const std::string FOLDER(100, 'f');
const std::wstring WIDE_FOLDER(100, L'f');

TEST(NativePath, LongPathsGetTheUnlimitedFormShortOnesStayAsWritten) {
  const NativeCase cases[] = {
      {"short", "C:\\tags\\a.txt", L"C:\\tags\\a.txt"},
      {"short with slashes", "C:/tags/../a.txt", L"C:/tags/../a.txt"},
      {"device", "NUL", L"NUL"},
      {"long", "C:\\" + FOLDER + "\\" + FOLDER + "\\" + FOLDER + "\\a.txt",
       L"\\\\?\\C:\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\a.txt"},
      {"long with slashes, dots and a double separator",
       "C:/" + FOLDER + "/./x/../" + FOLDER + "//" + FOLDER + "/a.txt",
       L"\\\\?\\C:\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\a.txt"},
      {"long on a share", "\\\\server\\share\\" + FOLDER + "\\" + FOLDER + "\\" + FOLDER,
       L"\\\\?\\UNC\\server\\share\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER},
      {"already unlimited", "\\\\?\\C:\\" + FOLDER + "\\" + FOLDER + "\\" + FOLDER,
       L"\\\\?\\C:\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER + L"\\" + WIDE_FOLDER},
  };
  for (const NativeCase& c : cases) {
    EXPECT_EQ(native_path(c.path), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quiplet
