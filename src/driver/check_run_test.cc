/*
 * Tests run_check by driving it with an in-memory file system, in-memory default places and
 * in-memory streams, then comparing the bytes written to standard output and standard error and
 * the status returned. Most tests go through check_named or check_of, which build a fresh
 * MemoryDefaultPlaces over the same MemoryFileSystem the file was added to. The two lookup tests
 * call run_check directly with an empty TypedPath. Stream flags (locale, terminal, failing writes,
 * a reader that leaves) and file flags (unreadable, failing reads, hard links) choose which path
 * through the check is taken.
 */
#include "driver/check_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/advice.h"
#include "source/text_scanner.h"
#include "testing/platform/memory_default_places.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

// One case of the first test. The defaults of an empty err and status 1 let each fault case leave
// them out; the two clean cases and the missing file spell out their status.
struct ReportCase {
  const char* name;
  std::optional<std::string> text;  // the tagline file's bytes; none: no file
  // Expected report, written with "tags.txt" so it reads like the other tests; the loop rewrites
  // each occurrence to the typed spelling before comparing.
  std::string out;
  std::string err = "";
  int status = 1;
};

// Seventy-three x's. In the UTF-8 case one three-byte character comes before it, so the line
// counts 74 characters, two past the 72 reported as the limit.
const std::string X73 = std::string(73, 'x');

// Builds `count` copies of `line`, each ended by "\n"; a count of 0 gives an empty string. For
// example, 1010 lines of 70 x's make 1010 * 71 = 71,710 bytes.
std::string repeated_line(size_t count, const std::string& line) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += line + "\n";
  }
  return text;
}

/// A path as a /T word gives it.
TypedPath named(const std::string& as_typed, const std::string& shown) {
  // Fields in order: the spelling typed on the command line, the spelling shown, and the source
  // marking it as named by /T.
  return TypedPath{as_typed, shown, TagPathSource::named};
}

/// A check of a file named by /T, which is looked for nowhere else.
int check_named(const TypedPath& path, MemoryFileSystem& files, StdStream& out, StdStream& err) {
  // The places read the same files, so a case that adds only the named file gives the default
  // lookup nothing else to find.
  MemoryDefaultPlaces places(files);
  return run_check(path, files, places, out, err);
}

// Every reason in its words, and the summary's forms. The figures behind
// them are the line check's; here the words, the name and the status.
TEST(RunCheckTest, WritesOneLinePerFaultThenTheSummary) {
  // The case with empty text still writes a summary but keeps the default status 1, because no
  // tagline can show. The last case has no text, so no file is added. Its message ends in "\r\n",
  // while report lines end in "\n".
  const ReportCase cases[] = {
      {"clean", "one\ntwo\n", "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n", "",
       0},
      {"one line", "one\n", "tags.txt: 1 line, 1 tagline can show, read as code page 437\n", "", 0},
      {"nothing to draw is a fault", "",
       "tags.txt: 0 lines, 0 taglines can show, read as code page 437\n"},
      {"too long", "a\n" + std::string(76, 'x') + "\n",
       "tags.txt:2: 76 characters; at most 72 can be shown\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"only a tail", std::string(100, 'x') + "\nb\n",
       "tags.txt:1: 100 characters; only its last 21 can ever show\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"an empty tail", std::string(79, 'x') + "\nb\n",
       "tags.txt:1: 79 characters; none of it can ever show, only an empty box\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"no part", std::string(155, 'x') + "\nb\n",
       "tags.txt:1: 155 characters; none of it can ever show\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"no line end", "a\nb",
       "tags.txt:2: no line end; not counted\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"long without line end", "a\n" + std::string(100, 'x'),
       "tags.txt:2: 100 characters and no line end; none of it can ever show\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 1 tagline can show, read as code page 437\n"},
      {"NUL", std::string("ab\0cd\n\0x\n", 9),
       "tags.txt:1: a NUL at character 3; only its first 1 can show\n"
       "tags.txt:2: a NUL at character 1; none of it can show, only an empty box\n"
       "tags.txt: 2 lines cannot be shown whole\n"
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437\n"},
      {"NUL in a long line", "ab" + std::string(1, '\0') + std::string(97, 'x') + "\n",
       "tags.txt:1: 100 characters and a NUL; only pieces of it can ever show\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 1 line, 2 taglines can show, read as code page 437\n"},
      {"Ctrl-Z", "a\n\x1A\nb\n",
       "tags.txt:2: a Ctrl-Z ends the text here; nothing after it is read\n"
       "tags.txt:3: after the Ctrl-Z on line 2; never read\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 1 line after the Ctrl-Z is never read\n"
       "tags.txt: 3 lines, 1 tagline can show, read as code page 437\n"},
      {"UTF-8", "\xE2\x80\x9C" + X73 + "\n" + "caf\xC3\xA9\n",
       "tags.txt:1: 74 characters; at most 72 can be shown\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines, 1 tagline can show, read as UTF-8\n"},
      {"missing", std::nullopt, "", "Cannot find/open tags.txt\r\n", 2},
  };
  // Each case builds its own file system and streams, so no file or written byte carries over from
  // the case before.
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    if (c.text) {
      // The file is stored as "Tags.txt", which is also the typed spelling, while "tags.txt" is
      // the shown spelling. The report must use the typed one.
      files.add_file("Tags.txt", *c.text);
    }
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(check_named(named("Tags.txt", "tags.txt"), files, out, err), c.status);
    std::string expected = c.out;
    // The report names the file as it was typed.
    for (size_t at = expected.find("tags.txt"); at != std::string::npos;
         at = expected.find("tags.txt", at + 1)) {
      // Only the first letter differs between the two spellings, so replacing that one byte is
      // enough.
      expected[at] = 'T';
    }
    EXPECT_EQ(out.bytes, expected);
    // err is compared without the rewrite: the "Cannot find/open" message names the file as shown,
    // not as typed.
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
  EXPECT_EQ(check_named(named("tags.txt", "tags.txt"), files, out, err), 1);
  EXPECT_EQ(out.bytes,
            "tags.txt:32768: after the 32,767th line read; never drawn\n"
            "tags.txt: 1 line is never drawn\n"
            "tags.txt: 32768 lines, 32767 taglines can show, read as code page 437\n");
}

/// What run_check writes and returns for `text` in tags.txt.
struct CheckOutput {
  // Copies of the streams' bytes and the status, taken after the check returns.
  std::string out;
  std::string err;
  int status;
};

// The caller passes in `out`, so each case chooses its stream flags (locale, reader limit). The
// file is always "tags.txt", named by /T under that same spelling.
CheckOutput check_of(const std::string& text, MemoryStream& out) {
  MemoryFileSystem files;
  files.add_file("tags.txt", text);
  MemoryStream err;
  const int status = check_named(named("tags.txt", "tags.txt"), files, out, err);
  return CheckOutput{out.bytes, err.bytes, status};
}

// Put in front of the text in cases that must be read as UTF-8.
const std::string BOM = "\xEF\xBB\xBF";
const std::string EURO = "\xE2\x82\xAC";

// What shows, but not as written: each finding in its words, the most
// severe of a line, and what is no finding at all.
TEST(RunCheckTest, ReportsWhatWillNotShowAsWritten) {
  // utf8_locale is passed to the output stream. It changes only the wording of a finding: in that
  // locale the character itself follows its code in parentheses, and a tab's symbol is written out
  // instead of "a symbol".
  const struct {
    const char* name;
    std::string text;
    std::string findings;  // the report before its summary
    bool utf8_locale = false;
  } cases[] = {
      {"a euro sign in a UTF-8 locale", BOM + "Cost " + EURO + "5\n",
       "tags.txt:1: U+20AC (\xE2\x82\xAC) at character 6 has no PC glyph; shows as ?\n"
       "tags.txt: 1 line holds characters with no PC glyph\n",
       true},
      {"a euro sign named by its code alone elsewhere", BOM + "Cost " + EURO + "5\n",
       "tags.txt:1: U+20AC at character 6 has no PC glyph; shows as ?\n"
       "tags.txt: 1 line holds characters with no PC glyph\n"},
      {"trade mark, Cyrillic, CJK and an emoji, the first of each line",
       BOM + "Acme\xE2\x84\xA2\n" + "\xD0\x9F\xD1\x80\xD0\xB8\n" + "ab\xE6\xBC\xA2\n" +
           "ok \xF0\x9F\x98\x80!\n",
       "tags.txt:1: U+2122 at character 5 has no PC glyph; shows as ?\n"
       "tags.txt:2: U+041F at character 1 has no PC glyph; shows as ?\n"
       "tags.txt:3: U+6F22 at character 3 has no PC glyph; shows as ?\n"
       "tags.txt:4: U+1F600 at character 4 has no PC glyph; shows as ?\n"
       "tags.txt: 4 lines hold characters with no PC glyph\n"},
      {"a control character of C1 is never written as itself",
       BOM + "a\xC2\x9B"
             "b\n",
       "tags.txt:1: U+009B at character 2 has no PC glyph; shows as ?\n"
       "tags.txt: 1 line holds characters with no PC glyph\n",
       true},
      {"a mark that joins the character before it is never written alone",
       BOM + "e\xCC\x81\n" + "\xE2\x9D\xA4\n" + "x\xEF\xB8\x8F\n" + "x\xE2\x83\x9D\n",
       "tags.txt:1: U+0301 at character 2 has no PC glyph; shows as ?\n"
       "tags.txt:2: U+2764 (\xE2\x9D\xA4) at character 1 has no PC glyph; shows as ?\n"
       "tags.txt:3: U+FE0F at character 2 has no PC glyph; shows as ?\n"
       "tags.txt:4: U+20DD at character 2 has no PC glyph; shows as ?\n"
       "tags.txt: 4 lines hold characters with no PC glyph\n",
       true},
      {"a stray byte in a UTF-8 file is one character", BOM + "X\x82Y and " + EURO + "\n",
       "tags.txt:1: a byte that is not UTF-8 (0x82) at character 2; shows as ?\n"
       "tags.txt: 1 line holds bytes that are not UTF-8\n"},
      {"a cut-off sequence is one character", BOM + "ab\xE2\x82z\n",
       "tags.txt:1: a byte that is not UTF-8 (0xE2) at character 3; shows as ?\n"
       "tags.txt: 1 line holds bytes that are not UTF-8\n"},
      {"a lone surrogate in UTF-16, not a U+FFFD it does not hold",
       std::string("\xFF\xFE"
                   "a\0\x00\xD8"
                   "b\0\n\0",
                   10),
       "tags.txt:1: a code unit that is no character (a lone surrogate) at character 2; shows "
       "as ?\n"
       "tags.txt: 1 line holds code units that are not UTF-16\n",
       true},
      {"the documented look-alikes are no finding",
       BOM + "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xE2\x80\xA6 a\xC2\xA0"
             "b\n",
       ""},
      {"a tab", "a\tb\n",
       "tags.txt:1: a tab at character 2; shows as a symbol\n"
       "tags.txt: 1 line holds control characters\n"},
      {"a tab's symbol in a UTF-8 locale", "a\tb\n",
       "tags.txt:1: a tab at character 2; shows as \xE2\x97\x8B\n"
       "tags.txt: 1 line holds control characters\n",
       true},
      {"overstrike, escape and bell", "_\bx\n\x1B[31mred\nding\a\n",
       "tags.txt:1: a backspace at character 2; shows nothing and steps back a column\n"
       "tags.txt:2: an escape at character 1; shows as a symbol\n"
       "tags.txt:3: a bell at character 5; shows nothing and rings\n"
       "tags.txt: 3 lines hold control characters\n"},
      {"no glyph is more severe than a control", BOM + "\t" + EURO + "\n",
       "tags.txt:1: U+20AC at character 2 has no PC glyph; shows as ?\n"
       "tags.txt: 1 line holds characters with no PC glyph\n"},
      {"a line too long is more severe than what it holds",
       std::string("\t").append(75, 'x') + "\n",
       "tags.txt:1: 76 characters; at most 72 can be shown\n"
       "tags.txt: 1 line cannot be shown whole\n"},
      {"an empty line and a blank one", "a\n\n \r\nb\n",
       "tags.txt:2: empty; shows an empty box\n"
       "tags.txt:3: only blanks; shows an empty box\n"
       "tags.txt: 2 lines show an empty box\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Neither glyphs nor a terminal, so the only thing that varies between cases is the locale.
    MemoryStream out(/*glyphs=*/false, /*terminal=*/false, c.utf8_locale);
    const CheckOutput result = check_of(c.text, out);
    // Count lines such as "tags.txt: 1 line holds ..." also start with "tags.txt: ". rfind takes
    // the last such line, which is the summary, so the prefix kept holds both the findings and the
    // counts.
    const size_t summary = result.out.rfind("tags.txt: ");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_EQ(result.out.substr(0, summary), c.findings);
    // A case expects status 0 exactly when it expects no finding, as in the look-alike case.
    EXPECT_EQ(result.status, c.findings.empty() ? 0 : 1);
    EXPECT_EQ(result.err, "");
  }
}

// The summary names the encoding read, and what the bytes suggest instead
// when they clearly suggest something else.
TEST(RunCheckTest, TheSummaryNamesTheEncodingAndHintsAtAnother) {
  // Past any head the encoding is judged from.
  const std::string ascii_head = repeated_line(1010, std::string(70, 'x'));
  // Each summary is compared with the whole output. That works because no case has a finding line
  // before it.
  const struct {
    const char* name;
    std::string text;
    std::string summary;
    int status;
  } cases[] = {
      {"UTF-8 past the part judged", ascii_head + "caf\xC3\xA9 na\xC3\xAFve\n",
       "tags.txt: 1011 lines, 1011 taglines can show, read as code page 437; later lines look "
       "like UTF-8: start the file with a byte order mark\n",
       1},
      {"code page 437 accents suggest nothing", ascii_head + "caf\x82 \xB3\xC4\xC4\n",
       "tags.txt: 1011 lines, 1011 taglines can show, read as code page 437\n", 0},
      {"an apostrophe of Windows-1252", "it\x92s here\n",
       "tags.txt: 1 line, 1 tagline can show, read as code page 437; it looks like Windows-1252: " +
           std::string(CONVERT_FROM_WINDOWS_1252) + "\n",
       1},
      {"a capital AE between capitals is code page 437", "M\x92RSK\n",
       "tags.txt: 1 line, 1 tagline can show, read as code page 437\n", 0},
      {"a line of UTF-8 among code page 437", "caf\x82\nna\xC3\xAFve\n",
       "tags.txt: 2 lines, 2 taglines can show, read as code page 437; line 2 looks like UTF-8: "
       "save the whole file as UTF-8 and start it with a byte order mark\n",
       1},
      {"lines of UTF-8 among code page 437", "caf\xC3\xA9\ncaf\x82\nna\xC3\xAFve\nx\n\xC3\xA9\n",
       "tags.txt: 5 lines, 5 taglines can show, read as code page 437; line 1 and 2 others look "
       "like UTF-8: save the whole file as UTF-8 and start it with a byte order mark\n",
       1},
      {"UTF-8 read as such", "caf\xC3\xA9\n",
       "tags.txt: 1 line, 1 tagline can show, read as UTF-8\n", 0},
  };
  // Each case gets a fresh default stream, so the summary wording does not depend on the locale.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream out;
    const CheckOutput result = check_of(c.text, out);
    EXPECT_EQ(result.out, c.summary);
    EXPECT_EQ(result.status, c.status);
  }
}

// A run of lines with one reason is one line, its first, so that the number
// still leads an editor there; the counts by kind come before the summary.
TEST(RunCheckTest, FoldsARunOfOneReasonIntoOneLine) {
  const std::string x73 = std::string(73, 'x') + "\n";
  const std::string x74 = std::string(74, 'x') + "\n";
  const struct {
    const char* name;
    std::string text;
    std::string out;
  } cases[] = {
      {"after a Ctrl-Z", "a\nb\nc\x1A\nd\ne\nf\n",
       "tags.txt:3: a Ctrl-Z ends the text here; nothing after it is read\n"
       "tags.txt:4: after the Ctrl-Z on line 3; never read (and the 2 lines after it)\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 3 lines after the Ctrl-Z are never read\n"
       "tags.txt: 6 lines, 2 taglines can show, read as code page 437\n"},
      {"one line after it", "a\x1A\nd\ne\n",
       "tags.txt:1: a Ctrl-Z ends the text here; nothing after it is read\n"
       "tags.txt:2: after the Ctrl-Z on line 1; never read (and the line after it)\n"
       "tags.txt: 1 line cannot be shown whole\n"
       "tags.txt: 2 lines after the Ctrl-Z are never read\n"
       "tags.txt: 3 lines, 0 taglines can show, read as code page 437\n"},
      {"the same reason in a row, a different one, a clean line between",
       x73 + x73 + x73 + x74 + "ok\n" + x74,
       "tags.txt:1: 73 characters; at most 72 can be shown (and the 2 lines after it)\n"
       "tags.txt:4: 74 characters; at most 72 can be shown\n"
       "tags.txt:6: 74 characters; at most 72 can be shown\n"
       "tags.txt: 5 lines cannot be shown whole\n"
       "tags.txt: 6 lines, 1 tagline can show, read as code page 437\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream out;
    EXPECT_EQ(check_of(c.text, out).out, c.out);
  }
}

// Reading on once nobody reads the report would waste the rest of a big
// file's check: it ends at the first write that finds the reader gone,
// with no message, as a filter does.
TEST(RunCheckTest, EndsQuietlyWhenTheReaderHasGone) {
  // Alternating 73 and 74 characters gives each line its own reason, so 2000 lines would write
  // 2000 finding lines with nothing folded.
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += std::string(i % 2 == 0 ? 73 : 74, 'x') + "\n";  // no two lines alike in a row
  }
  MemoryStream out;
  // The stream reports the reader gone once this limit is reached. The check must then stop with
  // status 2 and write nothing to err.
  out.reader_leaves_after = 100;
  const CheckOutput result = check_of(text, out);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "");
  // Far less than 2000 finding lines would take, so the check did not keep writing once the reader
  // was gone.
  EXPECT_LT(result.out.size(), 300u) << "the check went on writing";
}

// The report never goes into the file it reads (`--check >> tags.txt`,
// under any name): refused before a byte is read or written.
TEST(RunCheckTest, RefusesToWriteTheReportIntoTheTaglineFile) {
  // stdout_name gives the identity standard output is opened on. "other.txt" is a hard link to the
  // same file, so it must be refused like the name itself.
  const struct {
    const char* name;
    const char* stdout_name;  // the name standard output was opened by
    bool stderr_too;
    std::string err;
  } cases[] = {
      {"by its name", "tags.txt", false, "Cannot find/open tags.txt\r\n"},
      {"by a hard link", "other.txt", false, "Cannot find/open tags.txt\r\n"},
      {"standard error too, which then says nothing", "tags.txt", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.add_file("tags.txt", "a\tb\n");
    // The link makes both names resolve to one file, which is how the second case reaches the
    // tagline file under another name.
    files.add_hard_link("tags.txt", "other.txt");
    MemoryStream out;
    // identify gives the stream the file it writes to, which the check compares against the
    // tagline file before reading.
    out.file = files.identify(c.stdout_name);
    MemoryStream err;
    if (c.stderr_too) {
      // With standard error on the tagline file as well, the refusal is not written anywhere, so
      // err stays empty.
      err.file = out.file;
    }
    EXPECT_EQ(check_named(named("tags.txt", "tags.txt"), files, out, err), 2);
    // Nothing is written to out in any case, because the refusal comes before the report starts.
    EXPECT_EQ(out.bytes, "");
    EXPECT_EQ(err.bytes, c.err);
  }
  // Another file on standard output is no concern.
  MemoryFileSystem files;
  // "one\n" is clean, so status 0 here shows that a different file on standard output is not
  // refused.
  files.add_file("tags.txt", "one\n");
  files.add_file("report.txt", "");
  MemoryStream out;
  out.file = files.identify("report.txt");
  MemoryStream err;
  EXPECT_EQ(check_named(named("tags.txt", "tags.txt"), files, out, err), 0);
}

// The file name holds an escape sequence. With output on a terminal, the name in the report must
// carry no ESC byte, and the clean file still returns 0.
TEST(RunCheckTest, ANameOnATerminalCannotActAsACommand) {
  MemoryFileSystem files;
  files.add_file("a\x1B[2Jb", "x\n");
  MemoryStream out(/*glyphs=*/false, /*terminal=*/true);
  MemoryStream err;
  EXPECT_EQ(check_named(named("a\x1B[2Jb", "a\x1B[2Jb"), files, out, err), 0);
  EXPECT_EQ(out.bytes.find('\x1B'), std::string::npos) << out.bytes;
}

// Every write to out fails, so the report cannot be written: status 2 and one message on err.
TEST(RunCheckTest, AReportThatCannotBeWrittenFails) {
  MemoryFileSystem files;
  files.add_file("tags.txt", "x\n");
  MemoryStream out;
  out.writes_fail = true;
  MemoryStream err;
  EXPECT_EQ(check_named(named("tags.txt", "tags.txt"), files, out, err), 2);
  EXPECT_EQ(err.bytes, "Error writing standard output\r\n");
}

// Standard error that is the tagline file (`2>> tags.txt`) hears of no
// failure: the message would land among the taglines.
TEST(RunCheckTest, SaysNothingIntoTheTaglineFileOnStandardError) {
  // Standard error is the tagline file, by name or through the hard link, while writes to out
  // fail. The failure is still status 2, but no message is written.
  for (const char* err_name : {"tags.txt", "other.txt"}) {
    SCOPED_TRACE(err_name);
    MemoryFileSystem files;
    files.add_file("tags.txt", "x\n");
    files.add_hard_link("tags.txt", "other.txt");
    MemoryStream out;
    out.writes_fail = true;
    MemoryStream err;
    err.file = files.identify(err_name);
    EXPECT_EQ(check_named(named("tags.txt", "tags.txt"), files, out, err), 2);
    EXPECT_EQ(err.bytes, "");
  }
}

// Wherever a read fails, the check ends with status 2 and says so; the lines
// found before it stand, but no summary is made up from part of the file,
// and the line the failure cut short is not reported for what it lacks.
TEST(RunCheckTest, AFailedReadEndsTheCheckWithStatusTwo) {
  // The leading "a" line followed by 76 x's gives one fault, so a complete read returns 1. The
  // padding grows the file past three BLOCK_SIZE blocks, so it takes several reads.
  std::string text = "a\n" + std::string(76, 'x') + "\n";
  while (text.size() < 3 * BLOCK_SIZE) {
    text += "A tagline that can show, one of many\n";
  }
  MemoryFileSystem files;
  MemoryFileSystem::Entry& tags = files.add_file("Tags.txt", text);
  MemoryStream whole_out;
  MemoryStream whole_err;
  // This full run counts how many reads the file takes, which sets the range of reads the failures
  // are placed in.
  ASSERT_EQ(check_named(named("Tags.txt", "tags.txt"), files, whole_out, whole_err), 1);
  const size_t reads = tags.read_calls;
  // Failing the first read, a middle one and the last one covers a failure before any line, one
  // partway through, and one at the end.
  for (size_t failing : {size_t{1}, reads / 2, reads}) {
    SCOPED_TRACE(testing::Message() << "read " << failing << " of " << reads);
    // The count starts again at zero before each run, because failing_read is measured against it.
    tags.read_calls = 0;
    tags.failing_read = failing;
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(check_named(named("Tags.txt", "tags.txt"), files, out, err), 2);
    // This message names the file as typed ("Tags.txt"), unlike the "Cannot find/open" message,
    // which uses the shown spelling.
    EXPECT_EQ(err.bytes, "Error reading Tags.txt\r\n");
    EXPECT_EQ(out.bytes.find("can show, read as"), std::string::npos) << out.bytes;
    // A line cut off by the failed read must not be reported as having no line end, and no summary
    // may appear.
    EXPECT_EQ(out.bytes.find("no line end"), std::string::npos) << out.bytes;
  }
}

TEST(RunCheckTest, TooLongAPathCannotBeOpened) {
  MemoryFileSystem files;
  // One character past PATH_CAPACITY. No file is added, so the only thing checked is that the
  // check fails with 2 and writes no report.
  const std::string path(PATH_CAPACITY + 1, 'a');
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(check_named(named(path, path), files, out, err), 2);
  EXPECT_EQ(out.bytes, "");
}

// Without /T the check reads the file a run would read: the one here, else
// the user's own, else the installed sample, and names it where it was found.
TEST(RunCheckTest, WithoutTReadsTheFileARunWouldFind) {
  // Expected paths for the user's file and the installed sample. The "here" file is found by its
  // bare name.
  const std::string user = "/home/ann/.local/share/quiplet/TAGLINES.TXT";
  const std::string sample = "/usr/share/quiplet/TAGLINES.TXT";
  const struct {
    const char* name;
    // The files added for a case; the order of lookup comes from the places, not from this list.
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
    // An empty TypedPath stands for a run without /T, so the check uses the default lookup.
    EXPECT_EQ(run_check(TypedPath{}, files, places, out, err), c.status);
    EXPECT_EQ(out.bytes, c.out);
    EXPECT_EQ(err.bytes, c.err);
    // Looking up the default file must never ask for the cache folder.
    EXPECT_EQ(places.cache_requests, 0);  // no cache folder is made
  }
}

// As the run does: the user's own file, there but unreadable, is theirs
// to mend, and the sample is not checked in its place.
TEST(RunCheckTest, AnUnreadableFileOfTheUsersIsReportedByItsPath) {
  MemoryFileSystem files;
  MemoryDefaultPlaces places(files);
  // The user's file exists but cannot be read. The check stops there with status 2 and its path,
  // and does not go on to the readable sample.
  files.add_file(*places.user_tagline, "one\n").unreadable = true;
  files.add_file("/usr/share/quiplet/TAGLINES.TXT", "one\n");
  MemoryStream out;
  MemoryStream err;
  EXPECT_EQ(run_check(TypedPath{}, files, places, out, err), 2);
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(err.bytes, "Cannot find/open " + *places.user_tagline + "\r\n");
}

TEST(RunCheckTest, ANamedFileIsNeverLookedForElsewhere) {
  MemoryFileSystem files;
  files.add_file("/usr/share/quiplet/TAGLINES.TXT", "one\n");
  MemoryDefaultPlaces places(files);
  MemoryStream out;
  MemoryStream err;
  // Only the sample exists, yet a named path is not searched for in the default places: status 2,
  // and the message uses the shown spelling "taglines.txt".
  EXPECT_EQ(run_check(named("TAGLINES.TXT", "taglines.txt"), files, places, out, err), 2);
  EXPECT_EQ(err.bytes, "Cannot find/open taglines.txt\r\n");
}

}  // namespace
}  // namespace quiplet
