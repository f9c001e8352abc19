#include <time.h>

#include <cerrno>

#include "platform/posix.h"

namespace quiplet {
namespace {

constexpr long NANOSECONDS_PER_MILLISECOND = 1000000;

class SystemClock : public Clock {
 public:
  uint32_t now_seconds() override { return static_cast<uint32_t>(time(nullptr)); }

  void wait_for_next_second() override {
    const time_t start = time(nullptr);
    while (time(nullptr) == start) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      if (now.tv_sec <= start) {
        timespec boundary{start + 1, 0};
        clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &boundary, nullptr);
      } else {
        // time() may read a coarser clock that trails the precise one by a
        // tick; a short nap lets it catch up without sleeping a whole second.
        timespec nap{0, NANOSECONDS_PER_MILLISECOND};
        nanosleep(&nap, nullptr);
      }
    }
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quiplet
