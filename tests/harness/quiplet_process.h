// The program run as a plain process in a test's own directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "tmux_session.h"

namespace e2e {

/// Runs the program without a terminal in `cwd` with `args`, the base
/// environment and `extra_env`.
inline ProcessResult run_quiplet(const std::filesystem::path& cwd,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::string>& extra_env = {}) {
  ProcessLaunch launch;
  launch.argv = quiplet_command();
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.env = base_environment();
  launch.env.insert(launch.env.end(), extra_env.begin(), extra_env.end());
  launch.cwd = cwd;
  return run_process(launch);
}

/// The usage text as it lands in a file, kept as a fixture.
inline std::string usage_bytes() {
  return read_file(fixture_path("usage.txt"));
}

/// Twelve lines of the same 30 characters: every draw gives a box of width
/// 34, whichever line is picked.
inline std::vector<std::string> twelve_equal_taglines() {
  return std::vector<std::string>(12, "Thirty characters, all of them");
}

}  // namespace e2e
