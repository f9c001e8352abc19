#include "source/line_feed_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quiplet {
namespace {

// Every kernel this processor runs counts what a plain count counts, over
// whole chunks only, and stops in front of a chunk that holds a Ctrl-Z.
TEST(CountLineFeeds, EachKernelAgreesWithAPlainCount) {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    text += std::string(static_cast<size_t>(i % 97), 'a') + (i % 5 == 0 ? "\r\n" : "\n");
  }
  std::string accents = text;
  std::replace(accents.begin(), accents.end(), 'a', '\x82');
  const std::string ctrl_z_at_700 = text.substr(0, 700) + "\x1A" + text.substr(701);
  const struct {
    const char* name;
    const std::string& bytes;
    size_t size;
    size_t consumed;
  } cases[] = {
      {"all of it", text, text.size(), text.size() / 64 * 64},
      {"a tail short of a chunk is left", text, 100, 64},
      {"less than a chunk", text, 63, 0},
      {"bytes above 0x7F count as any other", accents, accents.size(), accents.size() / 64 * 64},
      {"in front of a Ctrl-Z's chunk", ctrl_z_at_700, ctrl_z_at_700.size(), 640},
  };
  for (TallyKernel kernel : {TallyKernel::portable, TallyKernel::sse2, TallyKernel::avx2}) {
    if (!tally_kernel_available(kernel)) {
      continue;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tally_kernel_name(kernel)) + ": " + c.name);
      const FeedCount count = count_line_feeds(c.bytes.data(), c.size, kernel);
      EXPECT_EQ(count.consumed, c.consumed);
      EXPECT_EQ(count.feeds, static_cast<uint64_t>(std::count(
                                 c.bytes.begin(), c.bytes.begin() + count.consumed, '\n')));
    }
  }
}

}  // namespace
}  // namespace quiplet
