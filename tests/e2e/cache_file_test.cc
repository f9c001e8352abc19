// quiplet.cfg: written on the first run, read on the next, where QUIPLET
// says.
#include <gtest/gtest.h>

#include "expected.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

// Twelve lines of 30 characters and a line feed: 372 bytes.
const std::string RECORD_OF_TWELVE = "000003720000012";

// Checks the quiplet.cfg record of the tagline file's size and line count. A first run writes it,
// the QUIPLET variable moves it to another folder, and a later run trusts the stored count only
// while the recorded size still matches the file. Each test writes the box to out.txt with /O.
TEST(Cache, FirstRunRecordsSizeAndCount) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), RECORD_OF_TWELVE);
}

// Each parameter is appended to the root path, so the plain form, the one with a trailing slash
// and the one with a trailing backslash must all name the same cache folder.
class CacheFolder : public testing::TestWithParam<std::string> {};

TEST_P(CacheFolder, QuipletVariableNamesTheFolder) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  std::filesystem::create_directory(dir.root() / "cache");
  ProcessResult result =
      run_quiplet(dir.work(), {"/Oout.txt"}, {"QUIPLET=" + dir.root().string() + GetParam()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(dir.root() / "cache" / "quiplet.cfg"), RECORD_OF_TWELVE);
  // The record goes only to the named folder, not to the work directory as well.
  EXPECT_FALSE(std::filesystem::exists(dir.work() / "quiplet.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Forms, CacheFolder, testing::Values("/cache", "/cache/", "/cache\\"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // The index is the test's name because the parameters hold slashes,
                           // which gtest does not allow in names.
                           return std::to_string(info.index);
                         });

// before is the record planted ahead of the run, after is the record expected once it ends, and
// line_count is the count the box footer must show.
struct RecordCase {
  const char* name;
  std::string before;
  std::string after;
  int line_count;
};

void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

class CacheRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(CacheRecord, RecordIsUsedWhileTheSizeMatchesAndRenewedOtherwise) {
  const RecordCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / "quiplet.cfg", c.before);
  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
  EXPECT_EQ(result.status, 0);
  // The footer shows which count the run used: the stored 5 or a fresh count of 12.
  std::optional<Footer> footer = find_footer(read_file(dir.work() / "out.txt"));
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->line_count, c.line_count);
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), c.after);
}

// In these records the first eight digits hold the size and the last seven the count, so 00000100
// bytes does not match the 372-byte file, and the file is counted again; text past the fifteen
// characters is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheRecord,
    testing::Values(
        // Same size: the stored count is believed, the file is not counted.
        RecordCase{"SameSizeTakesStoredCount", "000003720000005", "000003720000005", 5},
        RecordCase{"OtherSizeIsCountedAgain", "000001000000005", RECORD_OF_TWELVE, 12},
        RecordCase{"TailAfterRecordIsKept", "000001000000005tail", RECORD_OF_TWELVE + "tail", 12},
        RecordCase{"EmptyFileIsWrittenAnew", "", RECORD_OF_TWELVE, 12}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
