#include "source/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quiplet {
namespace {

TEST(RandomTest, FollowsTheClassicSequence) {
  Random random = seeded_random(1);
  std::vector<uint16_t> values;
  for (int i = 0; i < 4; ++i) {
    values.push_back(next_random(random));
  }
  EXPECT_EQ(values, (std::vector<uint16_t>{16838, 5758, 10113, 17515}));
}

// The draw's check for a file without any drawable line relies on this: with
// it, every pick from 1 to min(line_count, 32,767) is made by some seed.
TEST(RandomTest, EveryValueIsTheFirstValueOfSomeSeed) {
  std::vector<bool> seen(RANDOM_MAX + 1);
  for (uint32_t seed = 0; seed <= 0xFFFF; ++seed) {
    Random random = seeded_random(static_cast<uint16_t>(seed));
    seen[next_random(random)] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

}  // namespace
}  // namespace quiplet
