// One short line among 2,000 too long to show: a draw that hits a long line
// is made again as the following seconds would make it, but without
// waiting for them, so every run ends at once with the short line.
#include <gtest/gtest.h>

#include <chrono>

#include "expected.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

constexpr int LINES = 2000;

class RareTagline : public testing::TestWithParam<int> {};

TEST_P(RareTagline, IsFoundWellUnderASecond) {
  const int position = GetParam();
  TestDir dir;
  std::vector<std::string> taglines(LINES, std::string(76, '#'));
  const std::string rare = "The one line short enough, number " + std::to_string(position);
  taglines[static_cast<size_t>(position - 1)] = rare;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(taglines));

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "counting" : "count from the cache");
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
    auto took = std::chrono::steady_clock::now() - start;

    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_LT(took, std::chrono::milliseconds(900));
    const std::string box = read_file(dir.work() / "out.txt");
    EXPECT_NE(box.find(rare), std::string::npos);
    std::optional<Footer> footer = find_footer(box);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->pick, position);
    EXPECT_EQ(footer->line_count, LINES);
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, RareTagline, testing::Values(1, 2, 1000, 1999, 2000));

}  // namespace
}  // namespace e2e
