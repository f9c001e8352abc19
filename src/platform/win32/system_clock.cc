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
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quiplet
