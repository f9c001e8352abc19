#include "source/line_feed_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quiplet {
namespace {

const TallyKernel KERNELS[] = {TallyKernel::portable, TallyKernel::sse2, TallyKernel::avx2};

// Every kernel this processor runs counts what a plain count counts, over
// whole chunks only, and stops in front of a chunk that holds a Ctrl-Z (or,
// when asked, a byte above 7Fh).
TEST(CountLineFeeds, EachKernelAgreesWithAPlainCount) {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    text += std::string(static_cast<size_t>(i % 97), 'a') + (i % 5 == 0 ? "\r\n" : "\n");
  }
  std::string accents = text;
  std::replace(accents.begin(), accents.end(), 'a', '\x82');
  const std::string ctrl_z_at_700 = text.substr(0, 700) + "\x1A" + text.substr(701);
  std::string high_at_700 = text;
  high_at_700[700] = '\x8A';
  std::string high_at_0 = text;
  high_at_0[0] = '\xFF';
  const struct {
    const char* name;
    const std::string& bytes;
    size_t size;
    FeedStop stop;
    size_t consumed;
  } cases[] = {
      {"all of it", text, text.size(), FeedStop::end_of_text, text.size() / 64 * 64},
      {"a tail short of a chunk is left", text, 100, FeedStop::end_of_text, 64},
      {"less than a chunk", text, 63, FeedStop::end_of_text, 0},
      {"bytes above 0x7F count as any other", accents, accents.size(), FeedStop::end_of_text,
       accents.size() / 64 * 64},
      {"in front of a Ctrl-Z's chunk", ctrl_z_at_700, ctrl_z_at_700.size(), FeedStop::end_of_text,
       640},
      {"in front of a Ctrl-Z's chunk, high bytes watched", ctrl_z_at_700, ctrl_z_at_700.size(),
       FeedStop::end_of_text_or_high, 640},
      {"plain ASCII, high bytes watched", text, text.size(), FeedStop::end_of_text_or_high,
       text.size() / 64 * 64},
      {"in front of a high byte's chunk", high_at_700, high_at_700.size(),
       FeedStop::end_of_text_or_high, 640},
      {"a high byte in the first chunk", high_at_0, high_at_0.size(), FeedStop::end_of_text_or_high,
       0},
      {"a high byte not watched", high_at_700, high_at_700.size(), FeedStop::end_of_text,
       high_at_700.size() / 64 * 64},
  };
  for (TallyKernel kernel : KERNELS) {
    if (!tally_kernel_available(kernel)) {
      continue;
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tally_kernel_name(kernel)) + ": " + c.name);
      const FeedCount count = count_line_feeds(c.bytes.data(), c.size, c.stop, kernel);
      EXPECT_EQ(count.consumed, c.consumed);
      EXPECT_EQ(count.feeds, static_cast<uint64_t>(std::count(
                                 c.bytes.begin(), c.bytes.begin() + count.consumed, '\n')));
    }
  }
}

/// `units` in the byte order of `encoding`.
std::string wide_bytes(const std::u16string& units, TextEncoding encoding) {
  std::string bytes;
  for (const char16_t unit : units) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    bytes += encoding == TextEncoding::utf16_le ? low : high;
    bytes += encoding == TextEncoding::utf16_le ? high : low;
  }
  return bytes;
}

// In UTF-16 only whole units count: the bytes 0Ah and 1Ah inside other
// units are neither line feeds nor Ctrl-Z, in either byte order.
TEST(CountLineFeeds, EachWideKernelCountsWholeUnits) {
  std::u16string text;
  for (int i = 0; i < 500; ++i) {
    text += std::u16string(static_cast<size_t>(i % 41), u'a') + (i % 3 == 0 ? u"\r\n" : u"\n");
  }
  // Units whose one byte is 0Ah or 1Ah: U+0A00 reads as a line feed in the
  // wrong byte order, U+010A and U+1A0A hold one at the other end.
  std::u16string alike = text;
  for (size_t i = 0; i < alike.size(); i += 7) {
    static const char16_t LOOK_ALIKES[] = {u'\u0A00', u'\u010A', u'\u1A00', u'\u011A',
                                           u'\u0A0A', u'\u1A1A', u'\u0A1A'};
    if (alike[i] != u'\n') {
      alike[i] = LOOK_ALIKES[(i / 7) % 7];
    }
  }
  std::u16string ctrl_z = text;
  ctrl_z[350] = u'\x1A';
  const struct {
    const char* name;
    const std::u16string& units;
    size_t size;  // in bytes
    size_t consumed;
  } cases[] = {
      {"all of it", text, text.size() * 2, text.size() * 2 / 64 * 64},
      {"a tail short of a chunk is left", text, 100, 64},
      {"an odd byte at the end is left", text, 129, 128},
      {"units with a byte 0A or 1A are neither", alike, alike.size() * 2,
       alike.size() * 2 / 64 * 64},
      {"in front of a Ctrl-Z's chunk", ctrl_z, ctrl_z.size() * 2, 640},
  };
  for (const TextEncoding encoding : {TextEncoding::utf16_le, TextEncoding::utf16_be}) {
    for (TallyKernel kernel : KERNELS) {
      if (!tally_kernel_available(kernel)) {
        continue;
      }
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(tally_kernel_name(kernel)) +
                     (encoding == TextEncoding::utf16_le ? ", LE: " : ", BE: ") + c.name);
        const std::string bytes = wide_bytes(c.units, encoding);
        const FeedCount count = count_wide_line_feeds(bytes.data(), c.size, encoding, kernel);
        EXPECT_EQ(count.consumed, c.consumed);
        EXPECT_EQ(count.feeds, static_cast<uint64_t>(std::count(
                                   c.units.begin(), c.units.begin() + count.consumed / 2, u'\n')));
      }
    }
  }
}

}  // namespace
}  // namespace quiplet
