#include "source/draw.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "source/line_reads.h"
#include "source/random.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

const std::string CTRL_Z = "\x1A";

using BoundedClock = ManualClock;

/// The first second of the clock whose seed makes `pick`.
uint32_t second_picking(uint16_t pick, uint16_t line_count) {
  for (uint32_t second = 0; second <= 0xFFFF; ++second) {
    if (pick_line(static_cast<uint16_t>(second), line_count) == pick) {
      return second;
    }
  }
  ADD_FAILURE() << "no second picks " << pick << " of " << line_count;
  return 0;
}

class DrawTest : public testing::Test {
 protected:
  TaglineFile& open(const std::string& text) {
    entry_ = &files_.add_file("taglines.txt", text);
    file_ = open_tagline_file(files_, "taglines.txt");
    EXPECT_TRUE(file_);
    return *file_;
  }

  MemoryFileSystem files_;
  MemoryFileSystem::Entry* entry_ = nullptr;
  std::optional<TaglineFile> file_;
};

struct DrawCase {
  const char* name;
  std::string text;
  uint16_t line_count;
  uint16_t pick;
  std::optional<std::string> tagline;  // nothing: too long, drawn again
};

std::string repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

const std::string DIGITS_100 = [] {
  std::string line;
  for (int i = 0; i < 10; ++i) {
    line += "0123456789";
  }
  return line;
}();

TEST_F(DrawTest, TrimsThePickedLineReadByTheRules) {
  const DrawCase cases[] = {
      {"first of two", "one\ntwo\n", 2, 1, "one"},
      {"second of two", "one\ntwo\n", 2, 2, "two"},
      {"CR LF ends", "one\r\ntwo\r\n", 2, 2, "two"},
      {"CR inside a line", "o\rne\n", 1, 1, "one"},
      {"a single line feed", "\n", 1, 1, ""},
      {"first piece of 100", DIGITS_100 + "\n", 2, 1, std::nullopt},
      {"last 21 of 100", DIGITS_100 + "\n", 2, 2, DIGITS_100.substr(79)},
      {"first piece of 79", std::string(79, 'x') + "\n", 2, 1, std::nullopt},
      {"line feed after 79", std::string(79, 'x') + "\n", 2, 2, ""},
      {"72 shown whole", std::string(72, 'x') + "\n", 1, 1, std::string(72, 'x')},
      {"73 too long", std::string(73, 'x') + "\n", 1, 1, std::nullopt},
      {"78 too long", std::string(78, 'x') + "\n", 1, 1, std::nullopt},
      {"NUL cuts short", std::string("abc\0def\n", 8), 1, 1, "ab"},
      {"NUL first", std::string("\0abc\n", 5), 1, 1, ""},
      {"a long line cut by a NUL", std::string(10, 'x') + '\0' + std::string(70, 'y') + "\n", 2, 1,
       std::string(9, 'x')},
      // UTF-8: limits count characters, and each becomes one CP437 byte.
      {"72 accented letters shown whole", repeated("\xC3\xA9", 72) + "\n", 1, 1,
       std::string(72, '\x82')},
      {"73 accented letters too long", repeated("\xC3\xA9", 73) + "\n", 1, 1, std::nullopt},
      {"typography in UTF-8",
       "It\xE2\x80\x99s \xE2\x80\x9C"
       "fine\xE2\x80\x9D \xE2\x80\x94 caf\xC3\xA9\xE2\x80\xA6\r\n",
       1, 1, "It's \"fine\" - caf\x82."},
      {"byte order mark not shown", "\xEF\xBB\xBFone\ntwo\n", 2, 1, "one"},
      {"CP437 bytes as they stand", "caf\x82 \xC4\xC4\xB3 \xCD\xCD\xBA\n", 1, 1,
       "caf\x82 \xC4\xC4\xB3 \xCD\xCD\xBA"},
      // Counts from an out-of-date cache record:
      {"past the end keeps the last read", "a\nb\n" + CTRL_Z + "c\n", 3, 3, "b"},
      {"past the end, last line without LF", "one\ntwo", 4, 3, "tw"},
      {"uncounted tail drawn when stale", "one\ntwo", 2, 2, "tw"},
      {"no line read at all", "", 3, 2, ""},
      {"only CR and Ctrl-Z", "\r\r" + CTRL_Z + "abc\n", 2, 1, ""},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    TaglineFile& file = open(c.text);
    if (!c.tagline) {
      EXPECT_GT(trimmed_tagline(line_read_at(file, c.pick)).size(), TAGLINE_LIMIT);
      continue;
    }
    BoundedClock clock(second_picking(c.pick, c.line_count));
    std::optional<DrawnTagline> drawn = draw_tagline(file, c.line_count, clock).drawn;
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pick, c.pick);
    EXPECT_EQ(drawn->tagline, *c.tagline);
  }
}

TEST_F(DrawTest, NeverPicksBeyondLineRead32767) {
  std::string text;
  for (int line = 1; line <= 40000; ++line) {
    text += std::to_string(line) + "\n";
  }
  TaglineFile& file = open(text);
  ASSERT_EQ(count_lines(file), 40000);
  uint16_t highest = 0;
  for (uint32_t i = 0; i < 1000; ++i) {
    BoundedClock clock(i * 65 + 3);
    std::optional<DrawnTagline> drawn = draw_tagline(file, 40000, clock).drawn;
    ASSERT_TRUE(drawn);
    ASSERT_GE(drawn->pick, 1);
    ASSERT_LE(drawn->pick, RANDOM_MAX);
    ASSERT_EQ(drawn->tagline, std::to_string(drawn->pick));
    highest = std::max(highest, drawn->pick);
  }
  EXPECT_GT(highest, 30000);  // the draws do spread over the reachable lines
}

TEST_F(DrawTest, SameSecondSamePick) {
  std::string text;
  for (int line = 1; line <= 50; ++line) {
    text += "tagline " + std::to_string(line) + "\n";
  }
  TaglineFile& file = open(text);
  BoundedClock clock(12345);
  std::optional<DrawnTagline> first = draw_tagline(file, 50, clock).drawn;
  std::optional<DrawnTagline> second = draw_tagline(file, 50, clock).drawn;
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->pick, second->pick);
  EXPECT_EQ(first->tagline, second->tagline);
  clock.advance();
  // Some later second gives another pick: the draw does follow the clock.
  bool changed = false;
  for (int i = 0; i < 20 && !changed; ++i, clock.advance()) {
    changed = draw_tagline(file, 50, clock).drawn->pick != first->pick;
  }
  EXPECT_TRUE(changed);
}

// Enter pressed again within a second: each draw of the run is the one of
// a second no earlier draw used, while a draw on its own follows the clock.
TEST_F(DrawTest, AFollowingDrawTakesTheSecondAfterThePreviousOnesWhileTheClockLags) {
  std::string text;
  for (int line = 1; line <= 50; ++line) {
    text += "tagline " + std::to_string(line) + "\n";
  }
  TaglineFile& file = open(text);
  const struct {
    const char* name;
    uint32_t clock;
    std::optional<uint32_t> previous;
    uint32_t second;
  } cases[] = {
      {"the first draw of a run", 1000, std::nullopt, 1000},
      {"the same second as the previous draw", 1000, 1000, 1001},
      {"behind the second the previous draw used", 1000, 1004, 1005},
      {"the clock has moved on", 1003, 1000, 1003},
      {"the clock is past the previous draw's second", 1006, 1005, 1006},
      {"the last second the clock can tell", 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(c.clock);
    std::optional<DrawnTagline> drawn = draw_tagline(file, 50, clock, c.previous).drawn;
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->second, c.second);
    const uint16_t pick = pick_line(static_cast<uint16_t>(c.second & 0xFFFF), 50);
    EXPECT_EQ(drawn->pick, pick);
    EXPECT_EQ(drawn->tagline, "tagline " + std::to_string(pick));
  }
}

/// What waiting for the clock would draw: the pick of the first second from
/// `start` on whose line read is short enough, given which line reads are.
uint16_t pick_after_waiting(uint32_t start, uint16_t line_count,
                            const std::set<uint16_t>& short_reads) {
  for (uint32_t second = start;; ++second) {
    uint16_t pick = pick_line(static_cast<uint16_t>(second), line_count);
    if (short_reads.count(pick) > 0) {
      return pick;
    }
  }
}

/// The second at which that waiting would end.
uint32_t second_after_waiting(uint32_t start, uint16_t line_count,
                              const std::set<uint16_t>& short_reads) {
  for (uint32_t second = start;; ++second) {
    if (short_reads.count(pick_line(static_cast<uint16_t>(second), line_count)) > 0) {
      return second;
    }
  }
}

/// 2,000 lines of 76 characters, except the short ones, which hold their
/// own number.
std::string long_lines_except(const std::set<uint16_t>& short_lines) {
  std::string text;
  for (uint16_t line = 1; line <= 2000; ++line) {
    text += short_lines.count(line) > 0 ? "short " + std::to_string(line) : std::string(76, '-');
    text += "\n";
  }
  return text;
}

// Each second's seed, and so its pick, is known in advance: the draw finds
// at once what waiting through the seconds with long lines would show.
TEST_F(DrawTest, TooLongLineGivesWhatTheFollowingSecondsWouldDraw) {
  const std::set<uint16_t> placements[] = {{1}, {2}, {1000}, {1999}, {2000}, {5, 700, 1500}};
  for (const std::set<uint16_t>& short_lines : placements) {
    TaglineFile& file = open(long_lines_except(short_lines));
    for (uint32_t start : {0u, 777u, 65535u, 4000000000u}) {
      SCOPED_TRACE(testing::Message()
                   << "short line " << *short_lines.begin() << ", second " << start);
      ManualClock clock(start);
      std::optional<DrawnTagline> drawn = draw_tagline(file, 2000, clock).drawn;
      ASSERT_TRUE(drawn);
      uint16_t expected = pick_after_waiting(start, 2000, short_lines);
      EXPECT_EQ(drawn->pick, expected);
      EXPECT_EQ(drawn->tagline, "short " + std::to_string(expected));
      // The draw tells the second it stands for: the one waiting would end at.
      EXPECT_EQ(drawn->second, second_after_waiting(start, 2000, short_lines));
      // Nothing waited: the clock is where it was.
      EXPECT_EQ(clock.now_seconds(), start);
    }
  }
}

TEST_F(DrawTest, TooLongLineAmongFewGivesTheNextSecondsPick) {
  // Read 1 is the first 79 characters of a long line; reads 2 and 3 fit.
  TaglineFile& file = open(DIGITS_100 + "\nshort\n");
  uint32_t start = second_picking(1, 3);
  ManualClock clock(start);
  std::optional<DrawnTagline> drawn = draw_tagline(file, 3, clock).drawn;
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->pick, pick_after_waiting(start, 3, {2, 3}));
}

TEST_F(DrawTest, StaleCountReachesTheUncountedTail) {
  // 100 characters without a line feed: one counted read of 79 characters
  // and a tail of 21 that only an out-of-date count of 2 can reach.
  TaglineFile& file = open(std::string(100, 'x'));
  ASSERT_EQ(count_lines(file), 1);
  BoundedClock clock(second_picking(1, 2));
  std::optional<DrawnTagline> drawn = draw_tagline(file, 2, clock).drawn;
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->pick, 2);
  EXPECT_EQ(drawn->tagline, std::string(20, 'x'));
}

TEST_F(DrawTest, NothingWhenNoLineCanEverBeDrawn) {
  std::string too_long_lines;
  for (int length = 73; length <= 78; ++length) {
    too_long_lines += std::string(length, 'x') + "\n";
  }
  std::string beyond_reach;
  for (int line = 0; line < RANDOM_MAX; ++line) {
    beyond_reach += std::string(78, 'x') + "\n";
  }
  beyond_reach += "only this one fits\n";
  struct Case {
    const char* name;
    std::string text;
    uint16_t line_count;
  } cases[] = {
      {"line count 0", "one\n", 0},
      {"one long line", std::string(78, 'x') + "\n", 1},
      {"short piece not counted", DIGITS_100 + "\n", 1},
      {"79 without line feed", std::string(79, 'x'), 1},
      {"lines of 73 to 78", too_long_lines, 6},
      {"stale count, long last line", std::string(79, 'x'), 5},
      {"short line beyond read 32,767", beyond_reach, RANDOM_MAX + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaglineFile& file = open(c.text);
    BoundedClock clock(4242);
    EXPECT_EQ(draw_tagline(file, c.line_count, clock).failure, DrawFailure::nothing_drawable);
  }
}

// A failed read ends a pass as the end of the text would; the draw must not
// take what that pass found for a tagline, nor a file with nothing to draw.
TEST_F(DrawTest, AFailedReadOnTheWayIsAFailureNotATagline) {
  std::string numbered;
  for (int line = 1; line <= 5000; ++line) {
    numbered += "Tagline " + std::to_string(line) + " of a file of several blocks\n";
  }
  struct Case {
    const char* name;
    std::string text;
    uint16_t line_count;
    uint16_t pick;  // the clock's first pick
  } cases[] = {
      {"a short file", "one\ntwo\n", 2, 2},
      {"a pick deep in a long file", numbered, 5000, 4999},
      {"a line too long, then the scan for another pick", long_lines_except({1500}), 2000, 3},
      {"a stale count, past the end", "one\ntwo\n", 9, 7},
  };
  for (const Case& c : cases) {
    const uint32_t second = second_picking(c.pick, c.line_count);
    // The reads a whole draw makes, the last of which is failed in turn.
    MemoryFileSystem::Entry& counted = files_.add_file("counted.txt", c.text);
    std::optional<TaglineFile> twin = open_tagline_file(files_, "counted.txt");
    BoundedClock twin_clock(second);
    ASSERT_EQ(draw_tagline(*twin, c.line_count, twin_clock).failure, DrawFailure::none);
    for (size_t failing : {size_t{1}, counted.read_calls}) {
      SCOPED_TRACE(testing::Message() << c.name << ", read " << failing);
      TaglineFile& file = open(c.text);
      entry_->failing_read = failing;
      BoundedClock clock(second);
      DrawResult draw = draw_tagline(file, c.line_count, clock);
      EXPECT_EQ(draw.failure, DrawFailure::read_failed);
      EXPECT_FALSE(draw.drawn);
    }
  }
}

}  // namespace
}  // namespace quiplet
