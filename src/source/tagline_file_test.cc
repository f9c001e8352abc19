/*
 * Tests open_tagline_file and count_lines against an in-memory file system. Opening must fail for
 * a missing, unreadable or directory path, and must record the raw byte size modulo 2^32 without
 * reading anything. Counting is checked over a table of texts, for rewinding the file afterwards,
 * for stopping at 65535, and for giving no count when any read fails.
 */
#include "source/tagline_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/platform/memory_file_system.h"

namespace quiplet {
namespace {

const std::string CTRL_Z = "\x1A";

TEST(OpenTaglineFileTest, FailsWhenTheFileCannotBeOpened) {
  MemoryFileSystem files;
  files.add_file("locked.txt", "one\n").unreadable = true;
  files.add_directory("tags");
  EXPECT_FALSE(open_tagline_file(files, "missing.txt"));
  EXPECT_FALSE(open_tagline_file(files, "locked.txt"));
  EXPECT_FALSE(open_tagline_file(files, "tags"));
}

// The size counts every raw byte, carriage returns and the bytes after the Ctrl-Z included:
// 3+2+3+2+1+5 gives 16.
TEST(OpenTaglineFileTest, TakesTheRawSizeModulo2To32WithoutReading) {
  MemoryFileSystem files;
  MemoryFileSystem::Entry& plain = files.add_file("plain.txt", "one\r\ntwo\r\n\x1A junk");
  std::optional<TaglineFile> file = open_tagline_file(files, "plain.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tag_size, 16u);
  EXPECT_EQ(plain.bytes_read, 0u);

  // 2^32 + 70000 bytes keeps only its low 32 bits, so 70000.
  files.add_file("huge.txt", "x\n").size_override = (uint64_t{1} << 32) + 70000;
  file = open_tagline_file(files, "huge.txt");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tag_size, 70000u);
}

struct CountCase {
  const char* name;
  std::string text;
  uint16_t line_count;
};

TEST(CountLinesTest, CountsLineReadsThatEndWithLineFeedOrHold79Characters) {
  // A line read takes at most 79 characters, and it counts when it ends in a line feed or is full.
  // For example, 100 x's and a line feed give 79 (counted), then 21 and the feed (counted), so 2.
  // 80 x's without a feed give 79 (counted) and 1 (not counted), so 1. Carriage returns are not
  // among the 79.
  const CountCase cases[] = {
      {"two lines", "one\ntwo\n", 2},
      {"last line without line feed", "one\ntwo", 1},
      {"empty", "", 0},
      {"single line feed", "\n", 1},
      {"CR LF ends", "one\r\ntwo\r\n", 2},
      {"lone CRs vanish", "\r\r\r", 0},
      {"text ends at Ctrl-Z", "a\nb\n" + CTRL_Z + "c\n", 2},
      {"Ctrl-Z first", CTRL_Z + "a\n", 0},
      {"100 characters", std::string(100, 'x') + "\n", 2},
      {"79 characters", std::string(79, 'x') + "\n", 2},
      {"78 characters", std::string(78, 'x') + "\n", 1},
      {"79 without line feed", std::string(79, 'x'), 1},
      {"80 without line feed", std::string(80, 'x'), 1},
      {"158 without line feed", std::string(158, 'x'), 2},
      {"CR does not count towards 79", std::string(78, 'x') + "\r\n", 1},
      {"NUL counts as a character", std::string(78, '\0') + "x\n", 2},
  };
  for (const CountCase& c : cases) {
    MemoryFileSystem files;
    files.add_file("t", c.text);
    std::optional<TaglineFile> file = open_tagline_file(files, "t");
    ASSERT_TRUE(file);
    EXPECT_EQ(count_lines(*file), c.line_count) << c.name;
  }
}

// Counting rewinds the file: the first line read after it still returns "first\n", and a second
// count gives the same 2.
TEST(CountLinesTest, LeavesTheFileAtItsStart) {
  MemoryFileSystem files;
  files.add_file("t", "first\nsecond\n");
  std::optional<TaglineFile> file = open_tagline_file(files, "t");
  ASSERT_TRUE(file);
  EXPECT_EQ(count_lines(*file), 2);
  LineBuffer line{};
  ASSERT_EQ(take_line_read(*file, line), 6u);
  EXPECT_EQ(std::string(line.data()), "first\n");
  EXPECT_EQ(count_lines(*file), 2);
}

TEST(CountLinesTest, SaturatesInsteadOfWrapping) {
  struct Case {
    size_t line_feeds;
    uint16_t line_count;
  };
  // 65536 or more line feeds give 65535, the largest uint16_t, rather than wrapping round to 0 or
  // a small number.
  for (Case c : {Case{65534, 65534}, Case{65535, 65535}, Case{65536, 65535}, Case{70000, 65535}}) {
    MemoryFileSystem files;
    files.add_file("t", std::string(c.line_feeds, '\n'));
    std::optional<TaglineFile> file = open_tagline_file(files, "t");
    ASSERT_TRUE(file);
    EXPECT_EQ(count_lines(*file), c.line_count) << c.line_feeds << " line feeds";
  }
}

TEST(CountLinesTest, AFailedReadGivesNoCountWhereverItFalls) {
  // Lines enough for several blocks, so that reads after the first fall
  // within the text.
  std::string long_text;
  // Five blocks of text make a count issue several reads, so that read 3 fails inside the text.
  while (long_text.size() < 5 * BLOCK_SIZE) {
    long_text += "Some tagline of a long file, much like the others\r\n";
  }
  // The read that finds the end of the file: the last a whole count makes.
  constexpr size_t LAST_READ = 0;
  auto reads_of_a_count = [](const std::string& text) {
    MemoryFileSystem files;
    MemoryFileSystem::Entry& entry = files.add_file("t", text);
    std::optional<TaglineFile> file = open_tagline_file(files, "t");
    count_lines(*file);
    return entry.read_calls;
  };
  struct Case {
    const char* name;
    std::string text;
    size_t failing_read;
  };
  const Case cases[] = {
      {"the first read, which samples the encoding", "one\ntwo\n", 1},
      {"the read that would find the end", "one\ntwo\n", LAST_READ},
      {"a read in the middle", long_text, 3},
      {"the read that would find the end of a long file", long_text, LAST_READ},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    // The read numbered here fails: either the fixed number, or the total number of reads that an
    // unfailing count of the same text makes.
    files.add_file("t", c.text).failing_read =
        c.failing_read == LAST_READ ? reads_of_a_count(c.text) : c.failing_read;
    std::optional<TaglineFile> file = open_tagline_file(files, "t");
    ASSERT_TRUE(file);
    EXPECT_EQ(count_lines(*file), std::nullopt) << c.name;
    // Nor does a later count pass off what it can read as the whole file.
    EXPECT_EQ(count_lines(*file), std::nullopt) << c.name << ", counted again";
  }
}

}  // namespace
}  // namespace quiplet
