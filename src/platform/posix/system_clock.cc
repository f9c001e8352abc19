/*
 * Reads the wall clock through time(), in whole seconds.
 */
#include <time.h>

#include "platform/system.h"

namespace quiplet {
namespace {

class SystemClock : public Clock {
 public:
  // Truncates the seconds from time() to 32 bits.
  uint32_t now_seconds() override { return static_cast<uint32_t>(time(nullptr)); }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quiplet
