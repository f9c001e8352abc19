/*
 * Runs find_default_tagline("TAGLINES.TXT") over a parameterised table of machines. Each case
 * starts with the user's own file and the installed sample both present, then its arrange lambda
 * changes the files or the default places. The test reads the first line of whatever file was
 * opened and checks it against the case, along with the place and the path reported. Together the
 * cases pin down the search order: the current directory in any letter case, then the user's file
 * whenever it exists at all, then the sample, and otherwise the given name with no file.
 */
#include "source/tagline_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "testing/platform/memory_default_places.h"
#include "testing/platform/memory_file_system.h"

namespace quiplet {
namespace {

// The cases expect the default places to point here: UserFileBeforeTheSample finds USER_FILE
// without arranging anything.
const std::string USER_FILE = "/home/ann/.local/share/quiplet/TAGLINES.TXT";
const std::string SAMPLE = "/usr/share/quiplet/TAGLINES.TXT";

/// A machine on which the user's own file and the installed sample exist;
/// each case changes it and says where the file is found.
struct SearchCase {
  const char* name;
  std::function<void(MemoryFileSystem&, MemoryDefaultPlaces&)> arrange;
  /// The first line of the file found; empty when none is.
  std::string found_text;
  TaglinePlace place;
  std::string path;
};

// Lets gtest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out) {
  *out << c.name;
}

class DefaultTaglineSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(DefaultTaglineSearch, FindsTheFirstPlaceThatHoldsAFile) {
  const SearchCase& c = GetParam();
  MemoryFileSystem files;
  MemoryDefaultPlaces places(files);
  files.add_file(USER_FILE, "own\n");
  files.add_file(SAMPLE, "sample\n");
  c.arrange(files, places);

  FoundTagline found = find_default_tagline("TAGLINES.TXT", files, places);

  std::string text;
  if (found.file) {
    // At most 16 bytes are read, cut at the first line feed, which is enough for the one-word
    // first lines the cases use. The text stays empty when no file was opened.
    char first[16] = {};
    text.assign(first, found.file->stream->read(first, sizeof first).size);
    text = text.substr(0, text.find('\n'));
  }
  EXPECT_EQ(text, c.found_text);
  EXPECT_EQ(found.place, c.place);
  EXPECT_EQ(found.path, c.path);
  // Finding a file never makes the cache directory.
  EXPECT_EQ(places.cache_requests, 0);
}

// The last argument names each instantiation after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Places, DefaultTaglineSearch,
    ::testing::Values(
        SearchCase{
            "CurrentDirectoryFirst",
            [](MemoryFileSystem& f, MemoryDefaultPlaces&) { f.add_file("TAGLINES.TXT", "here\n"); },
            "here", TaglinePlace::given, "TAGLINES.TXT"},
        SearchCase{
            "CurrentDirectoryInAnyCase",
            [](MemoryFileSystem& f, MemoryDefaultPlaces&) { f.add_file("Taglines.txt", "here\n"); },
            "here", TaglinePlace::given, "TAGLINES.TXT"},
        // The user's file that cannot be read is reported, not replaced.
        SearchCase{"UnreadableFileHereIsNotPassedOver",
                   [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                     // The file exists but cannot be read: the search stops here with no file
                     // rather than moving on to the user's file.
                     f.add_file("TAGLINES.TXT", "here\n").unreadable = true;
                   },
                   "", TaglinePlace::given, "TAGLINES.TXT"},
        SearchCase{"LinkToNothingHereIsNotPassedOver",
                   [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                     // A link whose target is missing still counts as something here, so the
                     // result is the given name with no file.
                     f.add_symbolic_link("TAGLINES.TXT", "gone.txt");
                   },
                   "", TaglinePlace::given, "TAGLINES.TXT"},
        SearchCase{"TwoNamesHereInOtherCasesAreNotPassedOver",
                   [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                     // Two names that differ from the default only in letter case: the search
                     // still stops here and opens neither of them.
                     f.add_file("taglines.txt", "one\n");
                     f.add_file("Taglines.Txt", "two\n");
                   },
                   "", TaglinePlace::given, "TAGLINES.TXT"},
        SearchCase{"UserFileBeforeTheSample", [](MemoryFileSystem&, MemoryDefaultPlaces&) {}, "own",
                   TaglinePlace::user_data, USER_FILE},
        SearchCase{"SampleWithoutAUserFile",
                   [](MemoryFileSystem&, MemoryDefaultPlaces& p) {
                     // The user's path holds nothing, so the installed sample is used.
                     p.user_tagline = "/home/ann/.local/share/quiplet/NONE.TXT";
                   },
                   "sample", TaglinePlace::installed, SAMPLE},
        // The user's own file that cannot be read is the user's to mend,
        // as the one here is: reported under its path, not replaced.
        SearchCase{"UnreadableUserFileIsNotPassedOver",
                   [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                     // The user's file exists but cannot be read: it is reported under user_data
                     // and its own path, with no file.
                     f.add_file(USER_FILE, "x").unreadable = true;
                   },
                   "", TaglinePlace::user_data, USER_FILE},
        SearchCase{"UserLinkToNothingIsNotPassedOver",
                   [](MemoryFileSystem& f, MemoryDefaultPlaces&) {
                     f.add_symbolic_link(USER_FILE, "/home/ann/gone.txt");
                   },
                   "", TaglinePlace::user_data, USER_FILE},
        SearchCase{"SampleWithoutAHome",
                   [](MemoryFileSystem&, MemoryDefaultPlaces& p) { p.user_tagline.reset(); },
                   "sample", TaglinePlace::installed, SAMPLE},
        SearchCase{"NoneAnywhere",
                   [](MemoryFileSystem&, MemoryDefaultPlaces& p) {
                     // With no user path and an installed path that holds nothing, the result
                     // falls back to the given name with no file.
                     p.user_tagline.reset();
                     p.installed_tagline = "/opt/share/quiplet/TAGLINES.TXT";
                   },
                   "", TaglinePlace::given, "TAGLINES.TXT"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quiplet
