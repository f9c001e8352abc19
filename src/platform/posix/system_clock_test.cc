/*
 * Checks the clock against time() read just before it: a second boundary between the reads allows
 * one second more.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/system.h"

namespace quiplet {
namespace {

TEST(SystemClock, TellsTheTimeInSeconds) {
  auto clock = make_system_clock();
  uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  uint32_t now = clock->now_seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 1);
}

}  // namespace
}  // namespace quiplet
