#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace quiplet {
namespace {

struct LineCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(SplitCommandLine, SplitsAsTheWindowsRuntimeDoes) {
  const LineCase cases[] = {
      {"quiplet", {"quiplet"}},
      {"", {""}},
      {"quiplet /Ttags.txt  /Fyellow\t/Bblue ", {"quiplet", "/Ttags.txt", "/Fyellow", "/Bblue"}},
      // Paths keep their backslashes; quotes around blanks are dropped,
      // wherever they stand in the word.
      {"q /Tc:\\tags\\a.txt", {"q", "/Tc:\\tags\\a.txt"}},
      {"q \"/TC:\\My Tags\\a.txt\"", {"q", "/TC:\\My Tags\\a.txt"}},
      {"q /T\"C:\\My Tags\"\\a.txt", {"q", "/TC:\\My Tags\\a.txt"}},
      {"q \"\" /?", {"q", "", "/?"}},
      // Backslashes before a double quote: 2n give n, 2n+1 give n and the quote.
      {"q a\\\\\"b c\"", {"q", "a\\b c"}},
      {"q a\\\"b", {"q", "a\"b"}},
      {"q a\\\\\\\"b", {"q", "a\\\"b"}},
      {"q \"C:\\T\\\\\" x", {"q", "C:\\T\\", "x"}},
      {"q \"a\"\"b\" c", {"q", "a\"b", "c"}},
      {"q \"open to the end", {"q", "open to the end"}},
      // The program's name takes no backslash rules; quotes keep its blanks.
      {"\"C:\\Program Files\\q.exe\" /?", {"C:\\Program Files\\q.exe", "/?"}},
      {"C:\\q\\ /?", {"C:\\q\\", "/?"}},
      // Names in any script arrive as their UTF-8 bytes.
      {"q /T\xCE\xA9mega.txt /OGr\xC3\xBC\xC3\x9F"
       "e.box",
       {"q", "/T\xCE\xA9mega.txt",
        "/OGr\xC3\xBC\xC3\x9F"
        "e.box"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(split_command_line(c.line), c.words) << "from [" << c.line << "]";
  }
}

}  // namespace
}  // namespace quiplet
