#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/posix.h"

namespace quiplet {
namespace {

TEST(SystemClock, TellsTheTimeInSeconds) {
  auto clock = make_system_clock();
  uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  uint32_t now = clock->now_seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 1);
}

TEST(SystemClock, WaitsForTheNextSecondBySleeping) {
  auto clock = make_system_clock();
  std::clock_t cpu_before = std::clock();
  auto wall_before = std::chrono::steady_clock::now();
  uint32_t start = clock->now_seconds();
  clock->wait_for_next_second();
  EXPECT_NE(clock->now_seconds(), start);
  EXPECT_LT(std::chrono::steady_clock::now() - wall_before, std::chrono::milliseconds(1100));
  // A busy loop would burn the better part of a second of processor time.
  EXPECT_LT(std::clock() - cpu_before, CLOCKS_PER_SEC / 10);
}

}  // namespace
}  // namespace quiplet
