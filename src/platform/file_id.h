// What tells one file from every other, whatever names it has.
#pragma once

#include <cstdint>

namespace quiplet {

/// Two paths, open files or streams are the same file exactly when their
/// identities are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileId&) const = default;
};

}  // namespace quiplet
