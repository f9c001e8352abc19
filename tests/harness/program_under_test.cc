// The program the tests run. Each test binary compiles this file with its
// own QUIPLET_BINARY (the Linux build, or the Windows build for wine), so
// that the rest of the harness is one library for both.
#include "tmux_session.h"

namespace e2e {

std::string quiplet_path() {
  return QUIPLET_BINARY;
}

}  // namespace e2e
