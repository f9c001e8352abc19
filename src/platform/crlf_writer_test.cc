/*
 * Checks the line-end conversion and the buffered writer against a destination that records each
 * write. Short text must wait for flush, long text must reach the destination in several writes
 * that join back whole, and a failed write must be remembered while later writes still get
 * through.
 */
#include "platform/crlf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiplet {
namespace {

TEST(AppendCrlf, TurnsEveryLineFeedIntoCrLfAndLeavesTheRest) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"no line end", "no line end"},
      {"\n", "\r\n"},
      {"a\nb\n\nc", "a\r\nb\r\n\r\nc"},
      {"already\r\n", "already\r\r\n"},
  };
  for (const auto& c : cases) {
    // Appended after what the buffer already holds, which stays as it was.
    std::string out = "held\n";
    append_crlf(out, c.text);
    EXPECT_EQ(out, "held\n" + std::string(c.expected)) << c.text;
  }
}

/// Records each raw write, and fails them while `refuse` is set.
struct RawWrites {
  RawWrite output() {
    return [this](std::string_view bytes) {
      writes.emplace_back(bytes);
      return !refuse;
    };
  }
  std::string joined() const {
    std::string all;
    for (const std::string& w : writes) {
      all += w;
    }
    return all;
  }
  std::vector<std::string> writes;
  bool refuse = false;
};

// Each line is 14 bytes once converted, so 5000 lines make 70000 bytes, well past the 16384-byte
// buffer, and write must flush several times before it returns.
TEST(CrlfWriter, HoldsShortTextUntilFlushAndHandsOverLongTextInPieces) {
  RawWrites raw;
  std::string long_text;
  std::string long_text_crlf;
  for (int i = 0; i < 5000; ++i) {
    long_text += "line of text\n";
    long_text_crlf += "line of text\r\n";
  }
  {
    CrlfWriter writer(raw.output());
    writer.write("a\nb");
    // write_as_is leaves this line feed bare, so the flushed text ends in a lone \n after the
    // converted a\r\nb.
    writer.write_as_is("\n");
    EXPECT_TRUE(raw.writes.empty());
    writer.flush();
    EXPECT_EQ(raw.joined(), "a\r\nb\n");
    raw.writes.clear();
    writer.write(long_text);
    EXPECT_GT(raw.writes.size(), 1u);
    // The tail is still pending when the block ends; the destructor flushes it, so only after the
    // block does the joined output end with tail.
    writer.write("tail");
  }
  EXPECT_EQ(raw.joined(), long_text_crlf + "tail");
  EXPECT_FALSE(raw.writes.front().empty());
}

TEST(CrlfWriter, RemembersALostWriteAndDropsItsText) {
  RawWrites raw;
  CrlfWriter writer(raw.output());
  // Flushing an empty buffer never calls the destination, so nothing can fail here.
  writer.flush();
  EXPECT_FALSE(writer.failed());
  raw.refuse = true;
  writer.write("lost\n");
  writer.flush();
  EXPECT_TRUE(writer.failed());
  raw.refuse = false;
  raw.writes.clear();
  writer.write("kept\n");
  writer.flush();
  EXPECT_EQ(raw.joined(), "kept\r\n");
  // Once set, failed stays set; the later successful write does not clear it.
  EXPECT_TRUE(writer.failed());
}

}  // namespace
}  // namespace quiplet
