// The recipes of the README, run as their readers run them: the lines for a
// shell profile in a terminal, started in a read-only directory and in a git
// work tree, and without a terminal; the command that makes a tagline file
// from a fortune file; the quick start's first build. The manual page and
// QUIPLET.DOC show the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "present/title.h"
#include "quiplet_process.h"
#include "unprivileged.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const PROFILE_RECIPE = "shell profile";
const char* const FORTUNE_RECIPE = "fortune file";
const char* const SIGNATURE_RECIPE = "mail signature";

// Twelve lines of 30 characters and a line feed: 372 bytes.
const std::string RECORD_OF_TWELVE = "000003720000012";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> source_lines(const char* name) {
  return lines_of(read_file(fs::path(QUIPLET_SOURCE_DIR) / name));
}

/// The lines of the `nth` code block (0 for the first) after "<!-- recipe:
/// NAME -->" in the README; the first must follow the mark directly.
std::vector<std::string> readme_recipe(const std::string& name, int nth = 0) {
  const std::vector<std::string> lines = source_lines("README.md");
  auto marker = std::find(lines.begin(), lines.end(), "<!-- recipe: " + name + " -->");
  if (marker == lines.end() || std::next(marker) == lines.end() ||
      !std::next(marker)->starts_with("```")) {
    return {};
  }
  auto fence = std::next(marker);
  for (int skipped = 0; skipped < nth; ++skipped) {
    fence = std::find(std::next(fence), lines.end(), "```");
    fence = std::find_if(fence == lines.end() ? fence : std::next(fence), lines.end(),
                         [](const std::string& line) { return line.starts_with("```"); });
    if (fence == lines.end()) {
      return {};
    }
  }
  std::vector<std::string> recipe;
  for (auto line = std::next(fence); line != lines.end() && *line != "```"; ++line) {
    recipe.push_back(*line);
  }
  return recipe;
}

std::string script_of(const std::vector<std::string>& lines) {
  std::string script;
  for (const std::string& line : lines) {
    script += line + "\n";
  }
  return script;
}

/// A manual page's line with the escapes of its examples turned back into
/// the characters a reader types.
std::string as_typed(const std::string& line) {
  static constexpr std::pair<std::string_view, std::string_view> ESCAPES[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(ha", "^"}, {"\\(ti", "~"}, {"\\e", "\\"}};
  std::string typed;
  for (std::string_view rest = line; !rest.empty();) {
    const auto* escape = std::find_if(std::begin(ESCAPES), std::end(ESCAPES),
                                      [rest](const auto& e) { return rest.starts_with(e.first); });
    if (escape != std::end(ESCAPES)) {
      typed += escape->second;
      rest.remove_prefix(escape->first.size());
    } else {
      typed += rest.front();
      rest.remove_prefix(1);
    }
  }
  return typed;
}

/// Whether `document` holds the lines of `block`, one after another, each
/// behind `indent`.
bool holds_block(const std::vector<std::string>& document, const std::vector<std::string>& block,
                 const std::string& indent) {
  std::vector<std::string> indented;
  for (const std::string& line : block) {
    indented.push_back(indent + line);
  }
  return std::search(document.begin(), document.end(), indented.begin(), indented.end()) !=
         document.end();
}

/// `document` with each line that ends in "&&" joined to the next, as the
/// instructions wrap a command too long for 80 columns.
std::vector<std::string> unwrapped(const std::vector<std::string>& document) {
  std::vector<std::string> lines;
  for (const std::string& line : document) {
    if (!lines.empty() && lines.back().ends_with("&&")) {
      lines.back() += ' ';
      lines.back() += line.substr(std::min(line.find_first_not_of(' '), line.size()));
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(Recipes, ManualPageAndInstructionsShowTheReadmeLines) {
  std::vector<std::string> manual = source_lines("docs/quiplet.1");
  std::transform(manual.begin(), manual.end(), manual.begin(), as_typed);
  const std::vector<std::string> instructions = unwrapped(source_lines("docs/QUIPLET.DOC"));
  for (const char* name : {PROFILE_RECIPE, FORTUNE_RECIPE, SIGNATURE_RECIPE}) {
    const std::vector<std::string> recipe = readme_recipe(name);
    ASSERT_FALSE(recipe.empty()) << "the README has no recipe \"" << name << "\"";
    EXPECT_TRUE(holds_block(manual, recipe, "")) << name << " in docs/quiplet.1";
    EXPECT_TRUE(holds_block(instructions, recipe, "    ")) << name << " in docs/QUIPLET.DOC";
  }
}

/// `count` letters e-acute: two bytes each in UTF-8, one character each.
std::string e_acutes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "\xC3\xA9";
  }
  return text;
}

TEST(Recipes, FortuneFileBecomesOneLineTaglinesOfAtMost72Characters) {
  const std::vector<std::string> recipe = readme_recipe(FORTUNE_RECIPE);
  ASSERT_FALSE(recipe.empty());
  TestDir dir;
  const std::string a72(72, 'a');
  const std::string a73(73, 'a');
  // A leading separator, a record over three lines with an attribution,
  // a separator with CR LF, an empty record, a per cent sign inside a line,
  // the limit in ASCII and in two-byte characters, and a last record with
  // no separator after it.
  write_file(dir.work() / "fortunes",
             "%\n"
             "Measure twice,\n"
             "    cut once.\n"
             "\t\t-- Carpenters\n"
             "%\r\n"
             "%\n"
             "Give 100% and then some.\n"
             "%\n" +
                 a72 + "\n%\n" + a73 + "\n%\n" + e_acutes(72) + "\n%\n" + e_acutes(73) +
                 "\n%\n"
                 "  The end, unended.  \n");
  ProcessLaunch launch{
      .argv = {"sh", "-c", script_of(recipe)}, .env = base_environment(), .cwd = dir.work()};

  ProcessResult result = run_process(launch);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The byte order mark makes the file UTF-8 whatever its first 64 KiB hold.
  EXPECT_EQ(read_file(dir.work() / "TAGLINES.TXT"),
            "\xEF\xBB\xBF"
            "Measure twice, cut once. -- Carpenters\n"
            "Give 100% and then some.\n" +
                a72 + "\n" + e_acutes(72) + "\n" + "The end, unended.\n");
}

// Most fortune records are plain ASCII: the first accent of a big file can
// stand far past the part of it an encoding is judged on.
TEST(Recipes, FortuneFileWithItsFirstAccentFarDownIsReadAsWritten) {
  const std::vector<std::string> recipe = readme_recipe(FORTUNE_RECIPE);
  ASSERT_FALSE(recipe.empty());
  TestDir dir;
  std::string fortunes;
  for (int record = 0; record < 2500; ++record) {
    fortunes += "A record of plain ASCII, " + std::to_string(record) + ".\n%\n";
  }
  fortunes += "Caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve\n";
  ASSERT_GT(fortunes.size(), 64u * 1024);
  write_file(dir.work() / "fortunes", fortunes);
  ProcessLaunch launch{
      .argv = {"sh", "-c", script_of(recipe)}, .env = base_environment(), .cwd = dir.work()};
  ASSERT_EQ(run_process(launch).status, 0);

  ProcessResult checked = run_quiplet(dir.work(), {"--check"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.out, "TAGLINES.TXT: 2501 lines, 2501 taglines can show, read as UTF-8\n");
}

/// Writes an executable shell script.
void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

/// The tests' environment with `bin` searched first for commands.
std::vector<std::string> environment_with_commands_in(const fs::path& bin) {
  std::vector<std::string> env;
  for (const std::string& setting : base_environment()) {
    env.push_back(setting.rfind("PATH=", 0) == 0 ? "PATH=" + bin.string() + ":" + setting.substr(5)
                                                 : setting);
  }
  return env;
}

/// A user's home with a tagline file, a folder of commands in which
/// `quiplet` starts the built program, and the profile recipe as a script.
struct RecipeSetting {
  TestDir dir;
  fs::path home = dir.harness() / "home";
  fs::path bin = dir.harness() / "bin";
  fs::path script = dir.harness() / "profile.sh";

  RecipeSetting() {
    fs::create_directory(home);
    // Writable by the unprivileged user too, who makes the cache folder.
    fs::permissions(home, fs::perms::all);
    write_file(home / "taglines.txt", tagline_file(twelve_equal_taglines()));
    fs::create_directory(bin);
    std::string wrapper = "exec";
    for (const std::string& word : quiplet_command()) {
      wrapper += ' ';
      wrapper += single_quoted(word);
    }
    write_script(bin / "quiplet", wrapper + " \"$@\"\n");
    write_file(script, script_of(readme_recipe(PROFILE_RECIPE)));
  }
};

enum class Place { read_only_directory, git_work_tree };

struct ProfileCase {
  const char* name;
  Place place;
  /// XDG_CACHE_HOME is set (to a folder not yet made), else unset.
  bool xdg_cache_home;
};

void PrintTo(const ProfileCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileRecipe : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRecipe, ShowsTheBoxAndLeavesNoFileAndNoMessage) {
  const ProfileCase& c = GetParam();
  RecipeSetting setting;
  ASSERT_FALSE(readme_recipe(PROFILE_RECIPE).empty());
  const fs::path start = setting.dir.work();
  std::string as_user;
  if (c.place == Place::read_only_directory) {
    // Root writes where the modes say no: the recipe runs as a user who
    // cannot.
    std::vector<std::string> nobody;
    RUN_UNPRIVILEGED_OR_SKIP(nobody, setting.dir);
    for (const std::string& word : nobody) {
      as_user += single_quoted(word) + " ";
    }
    fs::permissions(start, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
  } else {
    ProcessLaunch git{.argv = {"git", "init", "-q", start.string()}, .env = base_environment()};
    if (run_process(git).status != 0) {
      GTEST_SKIP() << "git cannot make a work tree here";
    }
  }
  const fs::path cache_home =
      c.xdg_cache_home ? setting.home / "xdg-cache" : setting.home / ".cache";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const fs::path err = tmux.harness() / "err.txt";
  const TreeState before = tree_state(start);

  std::string env = "env -u XDG_CACHE_HOME HOME=" + single_quoted(setting.home.string()) +
                    " PATH=" + single_quoted(setting.bin.string()) + ":\"$PATH\" ";
  if (c.xdg_cache_home) {
    env += "XDG_CACHE_HOME=" + single_quoted(cache_home.string()) + " ";
  }
  // What the terminal showed before, a greeting of the system, say.
  tmux.send_text("echo \"shown \"\"before\"");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text("shown before")) << tmux.capture_text();
  tmux.send_text("cd " + single_quoted(start.string()) + " && " + as_user + env + "sh " +
                 single_quoted(setting.script.string()) + " 2>" + single_quoted(err.string()) +
                 "; echo \"recipe-\"\"ended\"");
  tmux.send_key("Enter");

  ASSERT_TRUE(tmux.wait_for_text("recipe-ended")) << tmux.capture_text();
  const Screen screen = tmux.capture_screen();
  // Nothing was cleared: the earlier line is still there, and the box, in
  // glyphs, follows the command that printed it.
  int shown_row = 0;
  int title_row = 0;
  for (int row = 1; row <= screen.height; ++row) {
    if (screen.row_text(row).starts_with("shown before")) {
      shown_row = row;
    }
    if (screen.row_text(row).find("\xE2\x94\x8C\xE2\x94\xA4 " + std::string(quiplet::TITLE_LINE)) !=
        std::string::npos) {
      title_row = row;
    }
  }
  EXPECT_EQ(shown_row, 2) << screen.text();
  EXPECT_GT(title_row, shown_row) << screen.text();
  EXPECT_NE(screen.row_text(title_row + 2).find("Thirty characters, all of them"),
            std::string::npos)
      << screen.text();
  EXPECT_EQ(read_file(err), "");
  EXPECT_EQ(unexpected_changes(before, tree_state(start)), "");
  EXPECT_EQ(read_file(cache_home / "quiplet" / "quiplet.cfg"), RECORD_OF_TWELVE);
  fs::permissions(start, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ProfileRecipe,
    testing::Values(ProfileCase{"ReadOnlyDirectory", Place::read_only_directory, true},
                    ProfileCase{"GitWorkTree", Place::git_work_tree, false}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

TEST(Recipes, ProfileRecipeWithoutATerminalDoesNothing) {
  RecipeSetting setting;
  ASSERT_FALSE(readme_recipe(PROFILE_RECIPE).empty());
  std::vector<std::string> env = environment_with_commands_in(setting.bin);
  env.push_back("HOME=" + setting.home.string());
  const TreeState before = tree_state(setting.dir.root());

  ProcessResult result =
      run_process({.argv = {"sh", setting.script.string()}, .env = env, .cwd = setting.dir.work()});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(unexpected_changes(before, tree_state(setting.dir.root())), "");
}

/// The command of a mutt signature line, `set signature='COMMAND|'`; empty
/// when the line is not one.
std::string signature_command(const std::string& line) {
  const std::string head = "set signature='";
  const std::string tail = "|'";
  if (!line.starts_with(head) || !line.ends_with(tail)) {
    return {};
  }
  return line.substr(head.size(), line.size() - head.size() - tail.size());
}

// The signature recipe as mutt runs it: the command through sh -c, its
// standard output a pipe, while the terminal belongs to mutt. The message
// gets the box as the README shows it, the terminal nothing, and the folder
// mutt was started in no file.
TEST(Recipes, MailSignatureIsTheBoxAsTheReadmeShowsIt) {
  const std::vector<std::string> recipe = readme_recipe(SIGNATURE_RECIPE);
  ASSERT_EQ(recipe.size(), 1u);
  const std::string command = signature_command(recipe[0]);
  ASSERT_FALSE(command.empty()) << recipe[0];
  const std::vector<std::string> shown = readme_recipe(SIGNATURE_RECIPE, 1);
  ASSERT_FALSE(shown.empty()) << "the README shows no signature after the recipe";
  RecipeSetting setting;
  std::vector<std::string> env = environment_with_commands_in(setting.bin);
  env.push_back("HOME=" + setting.home.string());
  env.push_back("TERM=xterm");
  const fs::path mail_folder = setting.dir.work();
  const TreeState before = tree_state(mail_folder);

  ProcessResult result = run_process(
      {.argv = {"sh", "-c", command}, .env = env, .cwd = mail_folder, .pseudo_terminal = true});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.terminal, "");
  EXPECT_EQ(footer_masked(result.out), footer_masked(script_of(shown)));
  EXPECT_EQ(unexpected_changes(before, tree_state(mail_folder)), "");
  EXPECT_EQ(read_file(setting.home / ".cache" / "quiplet" / "quiplet.cfg"), RECORD_OF_TWELVE);
}

// The quick start's first run shows the whole build, cmake's configuring
// included, so that a reader sees what was found and left out. The tools
// are stand-ins: the test checks what the script shows, not the build.
TEST(Recipes, QuickStartFirstRunShowsTheConfiguringAsItGoes) {
  TestDir dir;
  const fs::path tree = dir.work() / "tree";
  const fs::path source(QUIPLET_SOURCE_DIR);
  fs::create_directories(tree / "scripts" / "lib");
  fs::copy_file(source / "scripts" / "run", tree / "scripts" / "run");
  for (const auto& entry : fs::directory_iterator(source / "scripts" / "lib")) {
    fs::copy_file(entry.path(), tree / "scripts" / "lib" / entry.path().filename());
  }
  const fs::path bin = dir.harness() / "bin";
  fs::create_directory(bin);
  // Every build package counts as installed, so nothing is installed.
  write_script(bin / "dpkg-query", "printf 'install ok installed'\n");
  write_script(
      bin / "cmake",
      "if [ \"$1\" = -S ]; then\n"
      "  mkdir -p \"$4\" && : >\"$4/CMakeCache.txt\"\n"
      "  echo '-- configured by the stand-in'\n"
      "  echo 'CMake Warning: a stand-in warning' >&2\n"
      "else\n"
      "  printf '#!/bin/sh\\necho quiplet ran\\n' >\"$2/quiplet\" && chmod +x \"$2/quiplet\"\n"
      "  echo '[100%] built by the stand-in'\n"
      "fi\n");
  ProcessResult result = run_process({.argv = {"bash", (tree / "scripts" / "run").string()},
                                      .env = environment_with_commands_in(bin)});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "== configuring and building quiplet in " + (tree / "build").string() +
                            " (once; later runs are quick)\n"
                            "-- configured by the stand-in\n"
                            "[100%] built by the stand-in\n"
                            "quiplet ran\n");
  EXPECT_EQ(result.err, "CMake Warning: a stand-in warning\n");
}

}  // namespace
}  // namespace e2e
