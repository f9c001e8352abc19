// Directories that every user may write to, such as /tmp, where a name may
// have been planted by someone else.
#pragma once

#include <sys/stat.h>

namespace quiplet {

/// A directory where anyone may make entries but only their owners may
/// remove them, such as /tmp: a link found there may have been planted by
/// another user.
inline bool is_shared_sticky(const struct stat& directory) {
  return (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

/// The rule many kernels apply when told to (fs.protected_symlinks), applied
/// here whatever the system's setting: a link in a shared sticky directory
/// leads somewhere only when it is `user`'s own or the directory owner's.
/// Nobody else can replace such a link there once it has been looked at.
/// Anywhere else a link may be followed.
inline bool may_follow(const struct stat& link, const struct stat& directory, uid_t user) {
  return !is_shared_sticky(directory) || link.st_uid == user || link.st_uid == directory.st_uid;
}

}  // namespace quiplet
