// Running the program as a user who is refused what a mode denies, which
// root never is.
#pragma once

#include <string>
#include <vector>

#include "tmux_session.h"

namespace e2e {

struct Unprivileged {
  /// The words that run a command as such a user, put in front of it: none
  /// when the tests already run as one; setpriv to the nobody user when
  /// they run as root.
  std::vector<std::string> prefix = {};
  /// Why no such run can be made here; empty when one can.
  std::string why_not = {};
};

/// Finds how to run the program without privileges in `dir`. As root, the
/// test's directories are opened to others for reading and searching (never
/// for writing), so that nobody can reach the files in them.
Unprivileged unprivileged_runner(const TestDir& dir);

/// Puts the words that run `argv` without privileges in front of it.
/// Returns why that cannot be done here, or nothing when it was done.
std::string run_unprivileged(std::vector<std::string>& argv, const TestDir& dir);

}  // namespace e2e
