// What tells one file from every other, whatever names lead to it.
#pragma once

#include <cstdint>

namespace quiplet {

/// Two paths, handles or descriptors are the same file exactly when their
/// identities are equal: device and inode on POSIX, volume and file index
/// on Windows.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileId&) const = default;
};

}  // namespace quiplet
