// A record whose size matches but whose count offers nothing to draw (0, or
// only lines too long to show): the run counts the file once more, rewrites
// the record and draws; it gives up only when the fresh count offers
// nothing either.
#include <gtest/gtest.h>

#include <cstdio>

#include "expected.h"
#include "file_state.h"
#include "quiplet_process.h"
#include "source/cache.h"

using quiplet::format_record;
using quiplet::record_for;

namespace e2e {
namespace {

struct CountCase {
  const char* name;
  std::vector<std::string> taglines;
  int stored_count;
  /// The count the box shows; 0 when nothing can be drawn.
  int line_count;
};

void PrintTo(const CountCase& c, std::ostream* out) {
  *out << c.name;
}

class StaleCount : public testing::TestWithParam<CountCase> {};

TEST_P(StaleCount, IsCountedAgainAndRecorded) {
  const CountCase& c = GetParam();
  TestDir dir;
  const std::string text = tagline_file(c.taglines);
  write_file(dir.work() / "TAGLINES.TXT", text);
  write_file(dir.work() / "quiplet.cfg",
             format_record(record_for(text.size(), c.stored_count)) + "tail");
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});

  ASSERT_FALSE(result.timed_out);
  if (c.line_count > 0) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::optional<Footer> footer = find_footer(read_file(dir.work() / "out.txt"));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->line_count, c.line_count);
    EXPECT_LE(static_cast<int>(c.taglines[static_cast<size_t>(footer->pick - 1)].size()), 72);
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "No tagline can be drawn from TAGLINES.TXT\r\n");
    EXPECT_EQ(result.out, usage_bytes());
  }
  // The record is replaced in place; what follows it stays.
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"),
            format_record(record_for(text.size(), static_cast<int>(c.taglines.size()))) + "tail");
  EXPECT_EQ(
      unexpected_changes(before, tree_state(dir.root()), {"work/out.txt", "work/quiplet.cfg"}), "");
}

std::vector<std::string> long_then_short(size_t long_lines, size_t short_lines) {
  std::vector<std::string> taglines(long_lines, std::string(76, '='));
  taglines.insert(taglines.end(), short_lines, "Short enough to show");
  return taglines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleCount,
    testing::Values(CountCase{"CountZero", twelve_equal_taglines(), 0, 12},
                    // The file was edited to the same size: the stored count
                    // reaches only its long lines.
                    CountCase{"CountReachingOnlyLongLines", long_then_short(5, 5), 5, 10},
                    CountCase{"NothingDrawableAfterRecount", long_then_short(3, 0), 3, 0}),
    [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
