// What the terminal database says about a few terminals every system's
// database holds, asked the way a run asks it, one after another in one
// process.
#include "console/posix/terminal_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

TEST(TerminalInfoTest, TraitsComeFromTheEntryNamedByTerm) {
  const struct {
    const char* term;  // nullptr: TERM unset
    bool addressable;
    int colors;
    const char* hide_cursor;
    const char* show_cursor;
  } cases[] = {
      {"xterm", true, 8, "\x1b[?25l", "\x1b[?12l\x1b[?25h"},
      // No cursor addressing, no colours, no cursor sequences.
      {"dumb", false, 0, "", ""},
      // Cursor addressing but no colours, and no way to hide the cursor.
      {"vt100", true, 0, "", ""},
      // No entry, or no name: an ECMA-48 terminal is assumed.
      {"no-such-terminal-anywhere", true, 16, "\x1b[?25l", "\x1b[?25h"},
      {"", true, 0, "\x1b[?25l", "\x1b[?25h"},
      {nullptr, true, 0, "\x1b[?25l", "\x1b[?25h"},
      // Asked again after the other entries: nothing of them is left over.
      {"xterm", true, 8, "\x1b[?25l", "\x1b[?12l\x1b[?25h"},
  };
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const auto& c : cases) {
    MemoryEnvironment environment;
    if (c.term != nullptr) {
      environment.variables["TERM"] = c.term;
    }
    const std::string shown = c.term == nullptr ? "unset" : c.term;
    const TerminalTraits traits = look_up_terminal(environment, fd);
    EXPECT_EQ(traits.addressable, c.addressable) << shown;
    EXPECT_EQ(traits.colors, c.colors) << shown;
    EXPECT_EQ(traits.hide_cursor, c.hide_cursor) << shown;
    EXPECT_EQ(traits.show_cursor, c.show_cursor) << shown;
  }
  close(fd);
}

}  // namespace
}  // namespace quiplet
