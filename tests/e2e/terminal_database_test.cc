// What the terminal is sent follows what it can take: a terminal named
// "dumb" gets plain text even when the terminal database or its library
// cannot be had, and a cursor is hidden only where it can be shown again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "quiplet_process.h"
#include "tmux_session.h"

namespace e2e {
namespace {

const char* const PROMPT = "Press Enter for another tagline or Esc to exit...";

/// The file name the program loads the database's library by.
std::string terminfo_library_name() {
  const std::string built = QUIPLET_TINFO_SONAME;
  return built.empty() ? "libtinfo.so.6" : built;
}

/// What the program finds first on the library path under the name of
/// the terminal database's library.
enum class Library {
  system,           // the system's own: nothing is put in front of it
  empty_file,       // a file that is no library at all
  garbage,          // another file that is no library
  without_entries,  // a library that finds no entry, as without a database
};

struct DumbCase {
  const char* name;
  Library library;
  /// The terminal database's directories are named somewhere empty.
  bool database_hidden;
};

/// Puts `library` first on the library path of `launch`; false when this
/// build has no such library to offer.
bool offer_library(Library library, const std::filesystem::path& dir, ProcessLaunch& launch) {
  const std::filesystem::path file = dir / terminfo_library_name();
  switch (library) {
    case Library::system:
      return true;
    case Library::empty_file:
      write_file(file, "");
      break;
    case Library::garbage:
      write_file(file,
                 "\x7f"
                 "ELF and then nothing a loader could use\n");
      break;
    case Library::without_entries:
#ifdef TERMINFO_WITHOUT_ENTRIES
      std::filesystem::copy_file(TERMINFO_WITHOUT_ENTRIES, file);
      break;
#else
      return false;
#endif
  }
  launch.env.push_back("LD_LIBRARY_PATH=" + dir.string());
  return true;
}

class DumbTerminal : public testing::TestWithParam<DumbCase> {};

// With no entry to ask, the program would take an unknown terminal for an
// ECMA-48 one, clear it, place the cursor and wait for a key; but "dumb"
// says what the terminal is whatever the database says.
TEST_P(DumbTerminal, GetsTheBoxAsTextWithOrWithoutTheDatabase) {
  const DumbCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "A terminal that places no cursor\n");
  ProcessLaunch launch;
  launch.argv = quiplet_command();
  launch.env = base_environment();
  launch.env.push_back("TERM=dumb");
  if (!offer_library(c.library, dir.harness(), launch)) {
    GTEST_SKIP() << "a wholly static program loads no library";
  }
  if (c.database_hidden) {
    const std::string nowhere = (dir.harness() / "no-terminfo").string();
    launch.env.push_back("TERMINFO=" + nowhere);
    launch.env.push_back("TERMINFO_DIRS=" + nowhere);
    launch.env.push_back("HOME=" + dir.harness().string());
  }
  launch.cwd = dir.work();
  launch.pseudo_terminal = true;
  // A run that took the terminal would wait for a key no one presses.
  launch.timeout = std::chrono::milliseconds(5000);

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out) << "the run waits for a key:\n" << result.terminal;
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.terminal, "");
  EXPECT_NE(result.out.find("A terminal that places no cursor"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\u250C\u2524 Quiplet"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumbTerminal,
    testing::Values(DumbCase{"WithTheDatabase", Library::system, false},
                    DumbCase{"EmptyLibraryFile", Library::empty_file, false},
                    DumbCase{"LibraryFileOfGarbage", Library::garbage, false},
                    DumbCase{"LibraryFindsNoEntry", Library::without_entries, false},
                    DumbCase{"DatabaseDirectoriesHidden", Library::system, true},
                    DumbCase{"NeitherLibraryNorDatabase", Library::garbage, true}),
    [](const testing::TestParamInfo<DumbCase>& info) { return info.param.name; });

/// A terminal database entry in the harness directory: xterm that can hide
/// its cursor but has no string to show it again. Its TERMINFO directory;
/// empty when tic failed.
std::filesystem::path cursor_hiding_entry(const TmuxSession& tmux) {
  const std::filesystem::path source = tmux.harness() / "nocnorm.src";
  write_file(source,
             "nocnorm|xterm that can hide its cursor but not show it,\n"
             "\tcnorm@, cvvis@, use=xterm,\n");
  const std::filesystem::path directory = tmux.harness() / "terminfo";
  const std::string command = "tic -x -o " + single_quoted(directory.string()) + " " +
                              single_quoted(source.string()) + " 2>/dev/null";
  return std::system(command.c_str()) == 0 ? directory : std::filesystem::path();
}

// A cursor hidden for the screen would stay hidden at the shell's prompt:
// the screen is drawn with the cursor showing instead.
TEST(TerminalDatabase, ACursorThatCannotBeShownAgainIsNeverHidden) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::filesystem::path terminfo = cursor_hiding_entry(tmux);
  ASSERT_FALSE(terminfo.empty()) << "tic could not make the entry";
  write_file(tmux.work() / "TAGLINES.TXT", "A cursor with no way back\n");
  tmux.start_output_log();
  tmux.start_program({.env = {"TERM=nocnorm", "TERMINFO=" + terminfo.string()}});
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  EXPECT_TRUE(tmux.cursor_visible());
  tmux.send_key("Escape");
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 0);
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  EXPECT_TRUE(tmux.cursor_visible());
  EXPECT_EQ(tmux.output_log().find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(terminal_left_changed(tmux), "");
}

}  // namespace
}  // namespace e2e
