// Running the program as a user who is refused what a mode denies, which
// root never is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux_session.h"

namespace e2e {

/// Puts the words that run `argv` without privileges in front of it.
/// Returns why that cannot be done here, or nothing when it was done.
std::string run_unprivileged(std::vector<std::string>& argv, const TestDir& dir);

}  // namespace e2e

/// Puts the words that run `argv` without privileges in front of it, or
/// skips the test, saying why, where that cannot be done here. A macro, as
/// only the test's own body can skip it.
#define RUN_UNPRIVILEGED_OR_SKIP(argv, dir)                                             \
  do {                                                                                  \
    if (std::string why_not_ = ::e2e::run_unprivileged(argv, dir); !why_not_.empty()) { \
      GTEST_SKIP() << why_not_;                                                         \
    }                                                                                   \
  } while (false)
