// The cursor a run hides while it draws, given back however the run ends.
#pragma once

#include "console/console.h"

namespace quiplet {

/// Hides the cursor for its lifetime; declared before the run's files, so
/// that they are closed before the cursor comes back.
class CursorGuard {
 public:
  explicit CursorGuard(Console& console) : console_(console) {
    console_.set_cursor_shape(CursorShape::hidden);
  }
  ~CursorGuard() { console_.set_cursor_shape(CursorShape::normal); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  Console& console_;
};

}  // namespace quiplet
