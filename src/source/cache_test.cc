/*
 * Tests where the cache file is placed from QUIPLET, and how obtain_line_count and
 * recount_line_count use, trust, rewrite or refuse the record, over an in-memory file system. The
 * bytes read from the tagline file show whether a run counted it or took the record. Each failure
 * case checks both the status returned and that the cache file is left as it was.
 */
#include "source/cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

// Quotes come off only when the value both starts and ends with one; an empty value gives the
// root, and a trailing separator of either kind is kept without adding another.
TEST(CachePathTest, DirectoryFromQuipletOrCurrent) {
  struct Case {
    std::optional<std::string> quiplet;
    std::string path;
  } cases[] = {
      {std::nullopt, "quiplet.cfg"},
      {"C:\\TAGS", "C:\\TAGS\\quiplet.cfg"},
      {"C:\\TAGS\\", "C:\\TAGS\\quiplet.cfg"},
      {"/home/me/tags/", "/home/me/tags/quiplet.cfg"},
      {"", "\\quiplet.cfg"},
      {std::string(200, 'd'), std::string(200, 'd') + "\\quiplet.cfg"},
      // Quotes around the whole value, as cmd users set them, come off.
      {"\"C:\\T\\c 4\"", "C:\\T\\c 4\\quiplet.cfg"},
      {"\"C:\\T\\\"", "C:\\T\\quiplet.cfg"},
      {"\"\"", "\\quiplet.cfg"},
      {"\"", "\"\\quiplet.cfg"},
      {"\"C:\\T", "\"C:\\T\\quiplet.cfg"},
      {"C:\\\"a\"\\b", "C:\\\"a\"\\b\\quiplet.cfg"},
  };
  for (const Case& c : cases) {
    MemoryEnvironment environment;
    if (c.quiplet) {
      environment.variables["QUIPLET"] = *c.quiplet;
    }
    EXPECT_EQ(cache_path(environment), c.path) << c.quiplet.value_or("(unset)");
  }
}

// The variable is looked up by its exact name, so a lowercase one leaves the cache in the current
// directory.
TEST(CachePathTest, MatchesTheVariableNameExactly) {
  MemoryEnvironment environment;
  environment.variables["quiplet"] = "C:\\TAGS";
  EXPECT_EQ(cache_path(environment), "quiplet.cfg");
}

class ObtainLineCountTest : public testing::Test {
 protected:
  static constexpr const char* TAGLINES = "TAGLINES.TXT";
  static constexpr const char* CACHE = "quiplet.cfg";

  MemoryFileSystem::Entry& taglines(const std::string& text) {
    return files_.add_file(TAGLINES, text);
  }

  /// One run's worth: open the tagline file, then obtain its count.
  LineCount run() {
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in a function returning
    // void.
    std::optional<TaglineFile> file = open_tagline_file(files_, TAGLINES);
    EXPECT_TRUE(file);
    return obtain_line_count(*file, files_, cache_path(environment_));
  }

  // The total is kept across runs, so an unchanged value after a run means that run did not count.
  size_t bytes_read() { return files_.entry(TAGLINES)->bytes_read; }

  MemoryFileSystem files_;
  MemoryEnvironment environment_;
};

TEST_F(ObtainLineCountTest, FirstRunCountsAndSecondRunTrustsTheRecord) {
  taglines("one\ntwo\n");
  LineCount first = run();
  EXPECT_EQ(first.status, CacheStatus::ok);
  EXPECT_EQ(first.line_count, 2);
  // Size 8 padded to eight digits, then count 2 padded to seven.
  EXPECT_EQ(files_.contents(CACHE), "000000080000002");

  size_t read_by_count = bytes_read();
  EXPECT_GT(read_by_count, 0u);
  LineCount second = run();
  EXPECT_EQ(second.status, CacheStatus::ok);
  EXPECT_EQ(second.line_count, 2);
  EXPECT_EQ(bytes_read(), read_by_count);
}

// The size matches, so the count of 9 is believed and the tagline file is not read at all.
TEST_F(ObtainLineCountTest, SameSizeTakesTheStoredCountEvenIfWrong) {
  taglines("one\ntwo\n");
  files_.add_file(CACHE, "000000080000009");
  EXPECT_EQ(run().line_count, 9);
  EXPECT_EQ(bytes_read(), 0u);
}

TEST_F(ObtainLineCountTest, RecountsAndRewritesAStaleOrBrokenRecord) {
  // The leading blank and minus sign fail because a field must be all digits; the short one has 14
  // of the 15 bytes.
  const std::string broken[] = {
      "",                 // empty: treated as missing and created anew
      "000000990000005",  // another size
      "00000008000000",   // too short
      "0000000800000x2",  // not all digits
      " 00000080000002",
      "-00000080000002",
  };
  for (const std::string& record : broken) {
    SCOPED_TRACE(testing::PrintToString(record));
    taglines("one\ntwo\n");
    files_.add_file(CACHE, record);
    LineCount count = run();
    EXPECT_EQ(count.status, CacheStatus::ok);
    EXPECT_EQ(count.line_count, 2);
    EXPECT_GT(bytes_read(), 0u);
    EXPECT_EQ(files_.contents(CACHE), "000000080000002");
  }
}

// Only the first 15 bytes are written over, so the text after the record survives the rewrite.
TEST_F(ObtainLineCountTest, RewriteKeepsTheTailOfALongerCacheFile) {
  taglines("one\ntwo\n");
  files_.add_file(CACHE, "000000990000005 written by hand\r\n");
  EXPECT_EQ(run().line_count, 2);
  EXPECT_EQ(files_.contents(CACHE), "000000080000002 written by hand\r\n");
  // Only the first 15 bytes are the record: the next run trusts it.
  size_t read_by_count = bytes_read();
  EXPECT_EQ(run().line_count, 2);
  EXPECT_EQ(bytes_read(), read_by_count);
}

TEST_F(ObtainLineCountTest, ValuesAbove65535AreTakenModulo65536) {
  taglines("one\ntwo\n");
  // 65,544 modulo 65,536 is 8, the file's size; 65,539 modulo 65,536 is 3.
  files_.add_file(CACHE, "000655440065539");  // 8 + 65,536 and 3 + 65,536
  EXPECT_EQ(run().line_count, 3);
  EXPECT_EQ(bytes_read(), 0u);
}

// 70,000 modulo 65,536 is 4,464, stored in the record; the full size of 70,000 never equals that,
// so the second run counts again and the bytes read double.
TEST_F(ObtainLineCountTest, LargeFileIsRecordedModulo65536AndCountedEveryRun) {
  std::string text;
  for (int line = 0; line < 7000; ++line) {
    text += "123456789\n";  // 70,000 bytes in all
  }
  taglines(text);
  EXPECT_EQ(run().line_count, 7000);
  EXPECT_EQ(files_.contents(CACHE), "000044640007000");
  size_t after_first = bytes_read();
  EXPECT_EQ(run().line_count, 7000);
  EXPECT_EQ(bytes_read(), 2 * after_first);
  EXPECT_EQ(files_.contents(CACHE), "000044640007000");
}

// Seventy thousand line ends give a count held at 65,535, and that is what gets recorded.
TEST_F(ObtainLineCountTest, RecordsASaturatedCount) {
  taglines(std::string(70000, '\n'));
  EXPECT_EQ(run().line_count, 65535);
  EXPECT_EQ(files_.contents(CACHE), "000044640065535");
}

// The cache cannot be opened for writing, so the run stops before the tagline file is read and the
// record stays.
TEST_F(ObtainLineCountTest, ReadOnlyCacheFailsToOpenBeforeAnythingIsRead) {
  taglines("one\ntwo\n");
  files_.add_file(CACHE, "000000990000005").read_only = true;
  EXPECT_EQ(run().status, CacheStatus::open_failed);
  EXPECT_EQ(bytes_read(), 0u);
  EXPECT_EQ(files_.contents(CACHE), "000000990000005");
}

TEST_F(ObtainLineCountTest, MissingDirectoryFailsToCreate) {
  taglines("one\ntwo\n");
  environment_.variables["QUIPLET"] = "c:/missing";
  EXPECT_EQ(run().status, CacheStatus::create_failed);
  EXPECT_EQ(bytes_read(), 0u);
}

TEST_F(ObtainLineCountTest, CacheGoesWhereQuipletPoints) {
  taglines("one\ntwo\n");
  files_.add_directory("c:/tags");
  environment_.variables["QUIPLET"] = "c:/tags/";
  EXPECT_EQ(run().line_count, 2);
  EXPECT_EQ(files_.contents("c:/tags/quiplet.cfg"), "000000080000002");
  EXPECT_FALSE(files_.exists(CACHE));
}

// Each plant points the cache name at another file: a link to an existing file, a link to one that
// does not yet exist, and a second name for an existing file.
TEST_F(ObtainLineCountTest, PlantedLinksAreRefusedAndNeverWritten) {
  struct Plant {
    const char* name;
    std::function<void(MemoryFileSystem&)> plant;
  } plants[] = {
      {"symbolic link", [](MemoryFileSystem& fs) { fs.add_symbolic_link(CACHE, "victim.txt"); }},
      {"dangling link", [](MemoryFileSystem& fs) { fs.add_symbolic_link(CACHE, "made.txt"); }},
      {"hard link", [](MemoryFileSystem& fs) { fs.add_hard_link("victim.txt", CACHE); }},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fresh;
    // A fresh file system for each case, so no plant carries into the next.
    files_ = std::move(fresh);
    taglines("one\ntwo\n");
    files_.add_file("victim.txt", "victim");
    p.plant(files_);
    EXPECT_EQ(run().status, CacheStatus::open_failed);
    EXPECT_EQ(files_.contents("victim.txt"), "victim");
    // The dangling link must not make its target exist.
    EXPECT_FALSE(files_.exists("made.txt"));
    EXPECT_EQ(bytes_read(), 0u);
  }
}

// The tagline file reached as the cache, by its own name or a link to it:
// counted on every run, first and recount alike, and never written. Its
// first line looks like a record that matches its size, which must not be
// believed either.
TEST_F(ObtainLineCountTest, TaglineFileThatIsTheCacheIsCountedAndNeverWritten) {
  // 29 bytes in three lines; the first line reads as a record of size 29 and count 9, which would
  // match if it were taken as a cache.
  const std::string text = "000000290000009\nsecond\nthird\n";
  struct Way {
    const char* name;
    const char* tag_path;
    std::function<void(MemoryFileSystem&)> plant;
  } ways[] = {
      {"named as the cache", CACHE, [](MemoryFileSystem&) {}},
      {"link to the cache", TAGLINES,
       [](MemoryFileSystem& fs) { fs.add_symbolic_link(TAGLINES, CACHE); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    MemoryFileSystem fresh;
    files_ = std::move(fresh);
    files_.add_file(CACHE, text);
    w.plant(files_);
    std::optional<TaglineFile> file = open_tagline_file(files_, w.tag_path);
    ASSERT_TRUE(file);
    LineCount count = obtain_line_count(*file, files_, cache_path(environment_));
    EXPECT_EQ(count.status, CacheStatus::ok);
    EXPECT_EQ(count.line_count, 3);
    // Counted, not taken from the look-alike record.
    EXPECT_EQ(count.source, CountSource::count);
    EXPECT_EQ(recount_line_count(*file, files_, cache_path(environment_)).line_count, 3);
    EXPECT_EQ(files_.contents(CACHE), text);
  }
}

TEST_F(ObtainLineCountTest, TellsACountFromTheRecordFromAFreshOne) {
  taglines("one\ntwo\n");
  EXPECT_EQ(run().source, CountSource::count);
  EXPECT_EQ(run().source, CountSource::record);
}

// The record matches the size but claims no lines; the recount finds two and rewrites the first 15
// bytes, keeping " tail".
TEST_F(ObtainLineCountTest, RecountReplacesARecordThatMatchedTheSize) {
  taglines("one\ntwo\n");
  files_.add_file(CACHE, "000000080000000 tail");
  std::optional<TaglineFile> file = open_tagline_file(files_, TAGLINES);
  ASSERT_TRUE(file);
  EXPECT_EQ(obtain_line_count(*file, files_, cache_path(environment_)).line_count, 0);
  LineCount fresh = recount_line_count(*file, files_, cache_path(environment_));
  EXPECT_EQ(fresh.line_count, 2);
  EXPECT_EQ(fresh.source, CountSource::count);
  EXPECT_EQ(files_.contents(CACHE), "000000080000002 tail");
  // A cache file that can no longer be written leaves the count standing.
  files_.entry(CACHE)->read_only = true;
  EXPECT_EQ(recount_line_count(*file, files_, cache_path(environment_)).line_count, 2);
}

// A nonzero failing_read makes a read of that entry fail; 0 leaves its reads working.
TEST_F(ObtainLineCountTest, AFailedReadLeavesTheRecordAsItWas) {
  struct Case {
    const char* name;
    std::optional<std::string> record;  // the cache file before, if any
    size_t failing_tagline_read;
    size_t failing_cache_read;
    CacheStatus status;
  } cases[] = {
      {"the tagline file, first run", std::nullopt, 1, 0, CacheStatus::tagline_read_failed},
      {"the tagline file, stale record", "000000990000005", 2, 0, CacheStatus::tagline_read_failed},
      {"the cache file", "000000990000005", 0, 1, CacheStatus::cache_read_failed},
      {"the cache file, current record", "000000080000002", 0, 1, CacheStatus::cache_read_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fresh;
    files_ = std::move(fresh);
    taglines("one\ntwo\n").failing_read = c.failing_tagline_read;
    if (c.record) {
      files_.add_file(CACHE, *c.record).failing_read = c.failing_cache_read;
    }
    EXPECT_EQ(run().status, c.status);
    // A cache made for the run goes again: a failed run leaves no new file.
    EXPECT_EQ(files_.exists(CACHE), c.record.has_value());
    EXPECT_EQ(files_.contents(CACHE), c.record.value_or(""));
    // A failed cache read ends the run before the tagline file is read.
    if (c.status == CacheStatus::cache_read_failed) {
      EXPECT_EQ(bytes_read(), 0u);
    }
  }
}

// The recount fails while reading the taglines, so the record of 0 lines is not replaced.
TEST_F(ObtainLineCountTest, AFailedReadInARecountLeavesTheRecordAsItWas) {
  taglines("one\ntwo\n");
  files_.add_file(CACHE, "000000080000000");
  std::optional<TaglineFile> file = open_tagline_file(files_, TAGLINES);
  ASSERT_TRUE(file);
  EXPECT_EQ(obtain_line_count(*file, files_, cache_path(environment_)).line_count, 0);
  files_.entry(TAGLINES)->failing_read = 1;
  EXPECT_EQ(recount_line_count(*file, files_, cache_path(environment_)).status,
            CacheStatus::tagline_read_failed);
  EXPECT_EQ(files_.contents(CACHE), "000000080000000");
}

}  // namespace
}  // namespace quiplet
