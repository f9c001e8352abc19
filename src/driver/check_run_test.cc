#include "driver/check_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/memory_default_places.h"
#include "platform/memory_file_system.h"
#include "platform/memory_platform.h"
#include "source/text_scanner.h"

namespace quiplet {
namespace {

struct ReportCase {
  const char* name;
  std::optional<std::string> text;  // the tagline file's bytes; none: no file
  std::string out;
  std::string err = "";
  int status = 1;
};

const std::string X73 = std::string(73, 'x');

/// A path as a /T word gives it.
TypedPath named(const std::string& as_typed, const std::string& shown) {
  return TypedPath{as_typed, shown, TagPathSource::named};
}

// Every reason in its words, and the summary's forms. The figures behind
// them are the line check's; here the words, the name and the status.
TEST(RunCheckTest, WritesOneLinePerFaultThenTheSummary) {
  const ReportCase cases[] = {
      {"clean", "one\ntwo\n", "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n", "",
       0},
      {"one line", "one\n", "tags.txt: 1 line, 1 tagline can show, read as code page 437\n", "", 0},
      {"nothing to draw is a fault", "",
       "tags.txt: 0 lines, 0 taglines can show, read as code page 437\n"},
      {"too long", "a\n" + std::string(76, 'x') + "\n",
       "tags.txt:2: 76 characters; at most 72 can be shown\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"only a tail", std::string(100, 'x') + "\nb\n",
       "tags.txt:1: 100 characters; only its last 21 can ever show\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"an empty tail", std::string(79, 'x') + "\nb\n",
       "tags.txt:1: 79 characters; none of it can ever show\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"no part", std::string(155, 'x') + "\nb\n",
       "tags.txt:1: 155 characters; none of it can ever show\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"no line end", "a\nb",
       "tags.txt:2: no line end; not counted\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"long without line end", "a\n" + std::string(100, 'x'),
       "tags.txt:2: 100 characters and no line end; none of it can ever show\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"NUL", std::string("ab\0cd\n\0x\n", 9),
       "tags.txt:1: a NUL at character 3; only its first 1 can show\n"
       "tags.txt:2: a NUL at character 1; none of it can show\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"NUL in a long line", "ab" + std::string(1, '\0') + std::string(97, 'x') + "\n",
       "tags.txt:1: 100 characters and a NUL; only pieces of it can ever show\n"
       "tags.txt: 1 line, 2 taglines can show, read as code page 437\n"},
      {"Ctrl-Z", "a\n\x1A\nb\n",
       "tags.txt:2: a Ctrl-Z ends the text here; nothing after it is read\n"
       "tags.txt:3: after the Ctrl-Z on line 2; never read\n"
       "tags.txt: 3 lines, 1 tagline can show, read as code page 437\n"},
      {"UTF-8", "\xE2\x80\x9C" + X73 + "\n" + "caf\xC3\xA9\n",
       "tags.txt:1: 74 characters; at most 72 can be shown\n"
       "tags.txt: 2 lines, 1 tagline can show, read as UTF-8\n"},
      {"missing", std::nullopt, "", "Cannot find/open tags.txt\r\n", 2},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    if (c.text) {
      files.add_file("Tags.txt", *c.text);
    }
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(run_check(named("Tags.txt", "tags.txt"), files, nullptr, out, err), c.status);
    std::string expected = c.out;
    // The report names the file as it was typed.
    for (size_t at = expected.find("tags.txt"); at != std::string::npos;
         at = expected.find("tags.txt", at + 1)) {
      expected[at] = 'T';
    }
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(err.bytes, c.err);
  }
}

TEST(RunCheckTest, BeyondTheReachOfPicks) {
  MemoryFileSystem files;
  std::string text;
  for (int i = 0; i < 32768; ++i) {
    text += "x\n";
  }
  files.add_file("tags.txt", text);
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(run_check(named("tags.txt", "tags.txt"), files, nullptr, out, err), 1);
  EXPECT_EQ(out.bytes,
            "tags.txt:32768: after the 32,767th line read; never drawn\n"
            "tags.txt: 32768 lines, 32767 taglines can show, read as code page 437\n");
}

TEST(RunCheckTest, ANameOnATerminalCannotActAsACommand) {
  MemoryFileSystem files;
  files.add_file("a\x1B[2Jb", "x\n");
  MemoryStream out(/*glyphs=*/false, /*terminal=*/true);
  MemoryStream err;
  EXPECT_EQ(run_check(named("a\x1B[2Jb", "a\x1B[2Jb"), files, nullptr, out, err), 0);
  EXPECT_EQ(out.bytes.find('\x1B'), std::string::npos) << out.bytes;
}

TEST(RunCheckTest, AReportThatCannotBeWrittenFails) {
  MemoryFileSystem files;
  files.add_file("tags.txt", "x\n");
  MemoryStream out;
  out.writes_fail = true;
  MemoryStream err;
  EXPECT_EQ(run_check(named("tags.txt", "tags.txt"), files, nullptr, out, err), 2);
  EXPECT_EQ(err.bytes, "Error writing standard output\r\n");
}

// Wherever a read fails, the check ends with status 2 and says so; the lines
// found before it stand, but no summary is made up from part of the file,
// and the line the failure cut short is not reported for what it lacks.
TEST(RunCheckTest, AFailedReadEndsTheCheckWithStatusTwo) {
  std::string text = "a\n" + std::string(76, 'x') + "\n";
  while (text.size() < 3 * BLOCK_SIZE) {
    text += "A tagline that can show, one of many\n";
  }
  MemoryFileSystem files;
  MemoryFileSystem::Entry& tags = files.add_file("Tags.txt", text);
  MemoryStream whole_out;
  MemoryStream whole_err;
  ASSERT_EQ(run_check(named("Tags.txt", "tags.txt"), files, nullptr, whole_out, whole_err), 1);
  const size_t reads = tags.read_calls;
  for (size_t failing : {size_t{1}, reads / 2, reads}) {
    SCOPED_TRACE(testing::Message() << "read " << failing << " of " << reads);
    tags.read_calls = 0;
    tags.failing_read = failing;
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(run_check(named("Tags.txt", "tags.txt"), files, nullptr, out, err), 2);
    EXPECT_EQ(err.bytes, "Error reading Tags.txt\r\n");
    EXPECT_EQ(out.bytes.find("can show, read as"), std::string::npos) << out.bytes;
    EXPECT_EQ(out.bytes.find("no line end"), std::string::npos) << out.bytes;
  }
}

TEST(RunCheckTest, TooLongAPathCannotBeOpened) {
  MemoryFileSystem files;
  const std::string path(PATH_CAPACITY + 1, 'a');
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(run_check(named(path, path), files, nullptr, out, err), 2);
  EXPECT_EQ(out.bytes, "");
}

// Without /T the check reads the file a run would read: the one here, else
// the user's own, else the installed sample, and names it where it was found.
TEST(RunCheckTest, WithoutTReadsTheFileARunWouldFind) {
  const std::string user = "/home/ann/.local/share/quiplet/TAGLINES.TXT";
  const std::string sample = "/usr/share/quiplet/TAGLINES.TXT";
  const struct {
    const char* name;
    std::vector<std::string> present;
    std::string out;
    std::string err = "";
    int status = 0;
  } cases[] = {
      {"here first",
       {"TAGLINES.TXT", user, sample},
       "TAGLINES.TXT: 1 line, 1 tagline can show, read as code page 437\n"},
      {"here in any case",
       {"taglines.txt", sample},
       "TAGLINES.TXT: 1 line, 1 tagline can show, read as code page 437\n"},
      {"the user's own",
       {user, sample},
       user + ": 1 line, 1 tagline can show, read as code page 437\n"},
      {"the sample", {sample}, sample + ": 1 line, 1 tagline can show, read as code page 437\n"},
      {"none", {}, "", "Cannot find/open TAGLINES.TXT\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    for (const std::string& path : c.present) {
      files.add_file(path, "one\n");
    }
    MemoryDefaultPlaces places(files);
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(run_check(TypedPath{}, files, &places, out, err), c.status);
    EXPECT_EQ(out.bytes, c.out);
    EXPECT_EQ(err.bytes, c.err);
    EXPECT_EQ(places.cache_requests, 0);  // no cache folder is made
  }
}

// As the run does: the user's own file, there but unreadable, is theirs
// to mend, and the sample is not checked in its place.
TEST(RunCheckTest, AnUnreadableFileOfTheUsersIsReportedByItsPath) {
  MemoryFileSystem files;
  MemoryDefaultPlaces places(files);
  files.add_file(*places.user_tagline, "one\n").unreadable = true;
  files.add_file("/usr/share/quiplet/TAGLINES.TXT", "one\n");
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(run_check(TypedPath{}, files, &places, out, err), 2);
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(err.bytes, "Cannot find/open " + *places.user_tagline + "\r\n");
}

TEST(RunCheckTest, ANamedFileIsNeverLookedForElsewhere) {
  MemoryFileSystem files;
  files.add_file("/usr/share/quiplet/TAGLINES.TXT", "one\n");
  MemoryDefaultPlaces places(files);
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(run_check(named("TAGLINES.TXT", "taglines.txt"), files, &places, out, err), 2);
  EXPECT_EQ(err.bytes, "Cannot find/open taglines.txt\r\n");
}

}  // namespace
}  // namespace quiplet
