// What files look like from outside, taken before and after a run, so a
// test can tell that the program wrote nowhere it was not asked to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace e2e {

struct FileState {
  bool exists = false;
  /// The type and permission bits of lstat: a symbolic link is itself.
  uint32_t mode = 0;
  uint64_t size = 0;
  /// Blocks allocated: a write into a hole of a sparse file shows here.
  uint64_t blocks = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  /// A hash of the bytes of a regular file: all of them up to 64 MiB, the
  /// first MiB of a larger one (whose blocks and times tell the rest).
  size_t content_hash = 0;

  bool operator==(const FileState&) const = default;
};

/// The state of one path, without following a final symbolic link. A
/// directory's own times are left out: its entries are taken one by one.
FileState file_state(const std::filesystem::path& path);

/// Every entry under `root`, by its path relative to `root`.
using TreeState = std::map<std::string, FileState>;
TreeState tree_state(const std::filesystem::path& root);

/// The entries added, removed or changed from `before` to `after`, one a
/// line, leaving out those named in `expected`; empty when nothing else
/// changed.
std::string unexpected_changes(const TreeState& before, const TreeState& after,
                               const std::set<std::string>& expected = {});

}  // namespace e2e
