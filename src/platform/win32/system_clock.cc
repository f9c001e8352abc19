#include <windows.h>

#include "platform/system.h"

namespace quiplet {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601; the program counts
// seconds from 1970, as time() does.
constexpr uint64_t TICKS_PER_SECOND = 10000000;
constexpr uint64_t SECONDS_1601_TO_1970 = 11644473600;

uint64_t now_ticks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

class SystemClock : public Clock {
 public:
  uint32_t now_seconds() override {
    return static_cast<uint32_t>(now_ticks() / TICKS_PER_SECOND - SECONDS_1601_TO_1970);
  }

  void wait_for_next_second() override {
    const uint32_t start = now_seconds();
    while (now_seconds() == start) {
      const uint64_t into_second = now_ticks() % TICKS_PER_SECOND;
      const uint64_t left_ms = (TICKS_PER_SECOND - into_second) / 10000;
      // Sleep rounds to the scheduler's tick, so it may wake a little
      // early; the loop takes care of that.
      Sleep(static_cast<DWORD>(left_ms) + 1);
    }
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quiplet
