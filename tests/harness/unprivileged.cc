#include "unprivileged.h"

#include <unistd.h>

#include "child_process.h"

namespace e2e {
namespace {

// The nobody user and group by number: their names differ between systems.
const std::vector<std::string> AS_NOBODY = {"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

bool nobody_can(const std::vector<std::string>& test_words) {
  ProcessLaunch launch{.argv = AS_NOBODY, .env = base_environment()};
  launch.argv.push_back("test");
  launch.argv.insert(launch.argv.end(), test_words.begin(), test_words.end());
  return run_process(launch).status == 0;
}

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
Unprivileged unprivileged_runner(const TestDir& dir) {
  if (geteuid() != 0) {
    return {};
  }
  namespace fs = std::filesystem;
  const fs::perms open_to_others = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec;
  for (const fs::path& folder : {dir.root(), dir.work(), dir.harness()}) {
    fs::permissions(folder, open_to_others);
  }
  if (!nobody_can({"-x", "/"})) {
    return {.why_not = "running as root, and setpriv cannot run a command as the nobody user"};
  }
  if (!nobody_can({"-x", dir.work().string()})) {
    return {.why_not = "the nobody user cannot reach the test directory " + dir.work().string()};
  }
  if (!nobody_can({"-x", quiplet_path()})) {
    return {.why_not = "the nobody user cannot run " + quiplet_path()};
  }
  return {.prefix = AS_NOBODY};
}

}  // namespace

std::string run_unprivileged(std::vector<std::string>& argv, const TestDir& dir) {
  Unprivileged nobody = unprivileged_runner(dir);
  if (nobody.why_not.empty()) {
    argv.insert(argv.begin(), nobody.prefix.begin(), nobody.prefix.end());
  }
  return nobody.why_not;
}

}  // namespace e2e
