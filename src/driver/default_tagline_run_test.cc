// Runs that name no tagline file and find none in the current directory:
// the file is taken from the default places, and the count is kept in the
// user's cache directory, never in the current one.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "testing/console/memory_console.h"
#include "testing/platform/memory_default_places.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

const std::string SAMPLE = "/usr/share/quiplet/TAGLINES.TXT";
const std::string USER_CACHE_DIRECTORY = "/home/ann/.cache/quiplet";
const std::string USER_CACHE = USER_CACHE_DIRECTORY + "/quiplet.cfg";
// "sample\n": 7 bytes, one line.
const std::string SAMPLE_RECORD = "000000070000001";

/// A machine without a terminal, so the box goes to standard output; the
/// program is installed with its sample, the user has a cache directory
/// and no tagline file of their own, and the current directory is empty.
class DefaultTaglineRun : public ::testing::Test {
 protected:
  DefaultTaglineRun() {
    console.detached = true;
    files.add_file(SAMPLE, "sample\n");
    files.add_directory(USER_CACHE_DIRECTORY);
  }

  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "quiplet");
    Surroundings s{console, files, clock, environment, out, err, places};
    return run_quiplet(parse_words(words), s);
  }

  bool showed_usage() const { return out.bytes.starts_with("\r\nUsage is:\r\n"); }
  bool showed_sample() const { return out.bytes.find("sample") != std::string::npos; }

  MemoryConsole console;
  MemoryFileSystem files;
  MemoryDefaultPlaces places{files};
  ManualClock clock{1000};
  MemoryEnvironment environment;
  MemoryStream out;
  MemoryStream err;
};

TEST_F(DefaultTaglineRun, SampleIsShownAndItsCountKeptInTheUsersCache) {
  EXPECT_EQ(run({}), 0);
  EXPECT_TRUE(showed_sample()) << out.bytes;
  EXPECT_EQ(err.bytes, "");
  EXPECT_EQ(files.contents(USER_CACHE), SAMPLE_RECORD);
  EXPECT_FALSE(files.has_name("quiplet.cfg"));
  // The next run takes the count from there and reads less.
  const size_t counted_and_drawn = files.entry(SAMPLE)->bytes_read;
  files.entry(SAMPLE)->bytes_read = 0;
  EXPECT_EQ(run({}), 0);
  EXPECT_LT(files.entry(SAMPLE)->bytes_read, counted_and_drawn);
}

/// Where a cache cannot be kept, the run counts the file and goes on.
struct NoCacheCase {
  const char* name;
  std::function<void(MemoryFileSystem&, MemoryDefaultPlaces&)> arrange;
};

void PrintTo(const NoCacheCase& c, std::ostream* out) {
  *out << c.name;
}

class DefaultTaglineWithoutCache : public DefaultTaglineRun,
                                   public ::testing::WithParamInterface<NoCacheCase> {};

TEST_P(DefaultTaglineWithoutCache, CountsTheFileInSilence) {
  GetParam().arrange(files, places);
  EXPECT_EQ(run({}), 0);
  EXPECT_TRUE(showed_sample()) << out.bytes;
  EXPECT_EQ(err.bytes, "");
  EXPECT_FALSE(files.has_name("quiplet.cfg"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTaglineWithoutCache,
    ::testing::Values(NoCacheCase{"NoHome", [](MemoryFileSystem&,
                                               MemoryDefaultPlaces& p) { p.user_cache.reset(); }},
                      NoCacheCase{"DirectoryClosed",
                                  [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                                    f.protect_directory(USER_CACHE_DIRECTORY);
                                  }},
                      NoCacheCase{"DirectoryCannotBeKept",
                                  [](MemoryFileSystem&, MemoryDefaultPlaces& p) {
                                    p.user_cache_usable = false;
                                  }},
                      NoCacheCase{"CacheFileReadOnly",
                                  [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                                    f.add_file(USER_CACHE, "000000070000009").read_only = true;
                                  }},
                      NoCacheCase{"CacheIsALink",
                                  [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                                    f.add_file("/home/ann/notes.txt", "mine");
                                    f.add_symbolic_link(USER_CACHE, "/home/ann/notes.txt");
                                  }}),
    [](const ::testing::TestParamInfo<NoCacheCase>& info) { return info.param.name; });

TEST_F(DefaultTaglineRun, QuipletKeepsChoosingTheCacheDirectory) {
  files.add_directory("/tags");
  environment.variables["QUIPLET"] = "/tags";
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(files.contents("/tags\\quiplet.cfg"), SAMPLE_RECORD);
  EXPECT_EQ(places.cache_requests, 0);
  // ... and reports a cache it cannot keep, as for any other file.
  environment.variables["QUIPLET"] = "/missing";
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Error creating QUIPLET.CFG\r\n");
}

TEST_F(DefaultTaglineRun, FileHereKeepsItsCountHere) {
  files.add_file("TAGLINES.TXT", "here\n");
  EXPECT_EQ(run({}), 0);
  EXPECT_NE(out.bytes.find("here"), std::string::npos) << out.bytes;
  EXPECT_EQ(files.contents("quiplet.cfg"), "000000050000001");
  EXPECT_EQ(places.cache_requests, 0);
  EXPECT_FALSE(files.exists(USER_CACHE));
}

// A run that ends before it counts has no use for a cache: the user's
// cache directory is made only when a count is kept there.
TEST_F(DefaultTaglineRun, RunsThatCountNothingMakeNoCacheDirectory) {
  const std::vector<std::string> runs[] = {{"/?"}, {"/help"}, {"/Bpurple"}, {"/O/missing/box.txt"}};
  for (const std::vector<std::string>& words : runs) {
    EXPECT_NE(run(words), 0) << words[0];
    EXPECT_EQ(places.cache_requests, 0) << words[0];
  }
  places.installed_tagline = "/opt/share/quiplet/TAGLINES.TXT";
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(places.cache_requests, 0);
}

// The user's own file, there but not readable, is theirs to mend: it is
// reported by its path, as one in the current directory would be, and the
// sample is not shown in its place.
TEST_F(DefaultTaglineRun, UnreadableUserFileIsReportedByItsPath) {
  const std::string user_file = *places.user_tagline;
  files.add_file(user_file, "own\n").unreadable = true;
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open " + user_file + "\r\n");
  EXPECT_TRUE(showed_usage()) << out.bytes;
  EXPECT_EQ(places.cache_requests, 0);
}

TEST_F(DefaultTaglineRun, NamedFileIsNeverLookedForElsewhere) {
  EXPECT_EQ(run({"/TTAGLINES.TXT"}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open taglines.txt\r\n");
  EXPECT_TRUE(showed_usage()) << out.bytes;
}

TEST_F(DefaultTaglineRun, WithNoFileAnywhereTheDefaultNameIsReported) {
  places.installed_tagline = "/opt/share/quiplet/TAGLINES.TXT";
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open TAGLINES.TXT\r\n");
  EXPECT_TRUE(showed_usage()) << out.bytes;
  EXPECT_FALSE(files.has_name("quiplet.cfg"));
}

TEST_F(DefaultTaglineRun, MessagesNameTheFileFound) {
  files.add_file(SAMPLE, std::string(75, 'x') + "\n");
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(err.bytes, "No tagline can be drawn from " + SAMPLE + "\r\n");
}

TEST_F(DefaultTaglineRun, OutputOntoTheUsersCacheIsRefused) {
  files.add_file(USER_CACHE, SAMPLE_RECORD);
  EXPECT_EQ(run({"/O" + USER_CACHE}), 1);
  EXPECT_EQ(err.bytes, "Cannot find/open " + USER_CACHE + "\r\n");
  EXPECT_EQ(files.contents(USER_CACHE), SAMPLE_RECORD);
}

}  // namespace
}  // namespace quiplet
