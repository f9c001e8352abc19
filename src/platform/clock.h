// The time of day, injected so that draws are repeatable in tests.
#pragma once

#include <cstdint>

namespace quiplet {

class Clock {
 public:
  virtual ~Clock() = default;
  /// The current time in whole seconds (only the low 16 bits are ever used).
  virtual uint32_t now_seconds() = 0;
};

}  // namespace quiplet
