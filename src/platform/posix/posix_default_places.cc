// The places of a program installed on a POSIX system: the user's files
// where the XDG base directories put them, the sample in the installation's
// share directory beside its bin directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/default_places.h"
#include "platform/file_names.h"
#include "platform/posix/path_case.h"
#include "platform/posix/shared_directory.h"

namespace quiplet {
namespace {

constexpr const char* PROGRAM_DIRECTORY = "/quiplet";

/// The path as FileSystem reads it, which takes a backslash for a
/// separator: a real name holding one cannot be handed over. Nor can a
/// path longer than the system takes, which names nothing.
std::optional<std::string> as_file_system_path(const std::string& path) {
  if (path.find('\\') != std::string::npos || path.size() >= PATH_MAX) {
    return std::nullopt;
  }
  return path;
}

std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

/// The directory exists and belongs to this user, who alone may write in it.
bool is_private_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

/// A link on the way to the cache is followed as one in place of an output
/// file would be: in a shared sticky directory such as /tmp, only when it
/// is the user's own or the directory owner's, never when a third user
/// could have planted it to lead the cache into a folder of the user's.
bool may_pass_link(const std::string& path, const struct stat& link) {
  struct stat directory;
  return stat(parent_of(path).c_str(), &directory) == 0 && may_follow(link, directory, geteuid());
}

// A name that another user keeps making and removing while it is made here
// is given up on after this many tries.
constexpr int MAKE_ATTEMPTS = 3;

/// One directory on the way: passed when it is there (through a link only
/// as may_pass_link allows), made for this user alone when missing. A
/// directory is made only inside one that belongs to this user, so that a
/// run as root with another user's HOME leaves nothing of root's there.
bool pass_or_make_directory(const std::string& path) {
  for (int attempt = 0; attempt < MAKE_ATTEMPTS; ++attempt) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode) && (!may_pass_link(path, info) || stat(path.c_str(), &info) != 0)) {
        return false;
      }
      return S_ISDIR(info.st_mode);
    }
    struct stat parent;
    if (errno != ENOENT || stat(parent_of(path).c_str(), &parent) != 0 ||
        parent.st_uid != geteuid()) {
      return false;
    }
    if (mkdir(path.c_str(), 0700) == 0) {
      return true;
    }
    // Made by someone else meanwhile: looked at again, as anything found.
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

/// Makes the absolute directory `path` and those missing above it, from the
/// root down, one at a time: the work grows with the number of directories,
/// and a path longer than the system takes is refused before anything is
/// looked at.
bool make_directories(const std::string& path) {
  if (!path.starts_with('/') || path.size() >= PATH_MAX) {
    return false;
  }
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string step = path.substr(0, end);
    // A doubled or final slash adds no directory.
    if (!step.ends_with('/') && !pass_or_make_directory(step)) {
      return false;
    }
    if (end == std::string::npos) {
      return true;
    }
  }
}

class PosixDefaultPlaces : public DefaultPlaces {
 public:
  explicit PosixDefaultPlaces(const Environment& environment) : environment_(environment) {}

  bool working_directory_holds(const std::string& name) override { return holds(name); }

  bool holds(const std::string& dos_path) override {
    // Several names differing only in case are something there too.
    std::optional<std::string> path = resolve_dos_path(dos_path);
    struct stat info;
    return !path || lstat(path->c_str(), &info) == 0;
  }

  std::optional<std::string> user_tagline_path() override {
    std::optional<std::string> data = base_directory("XDG_DATA_HOME", "/.local/share");
    if (!data) {
      return std::nullopt;
    }
    return as_file_system_path(*data + PROGRAM_DIRECTORY + "/" + std::string(TAGLINE_FILE_NAME));
  }

  // The kernel's own record of the program file: absolute, every link
  // resolved. The command's name and the search path are the caller's to
  // choose, and could point anywhere.
  std::optional<std::string> installed_tagline_path() override {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer || buffer[0] != '/') {
      return std::nullopt;
    }
    // <prefix>/bin/quiplet: the sample is in <prefix>/share/quiplet.
    const std::string bin = parent_of(std::string(buffer, static_cast<size_t>(length)));
    std::string prefix = parent_of(bin);
    if (prefix == "/") {
      prefix.clear();
    }
    return as_file_system_path(prefix + "/share" + PROGRAM_DIRECTORY + "/" +
                               std::string(TAGLINE_FILE_NAME));
  }

  std::optional<std::string> user_cache_path() override {
    std::optional<std::string> directory = cache_directory();
    if (!directory) {
      return std::nullopt;
    }
    return as_file_system_path(*directory + "/" + std::string(CACHE_FILE_NAME));
  }

  bool prepare_user_cache() override {
    std::optional<std::string> directory = cache_directory();
    return directory && as_file_system_path(*directory + "/" + std::string(CACHE_FILE_NAME)) &&
           make_directories(*directory) && is_private_directory(*directory);
  }

 private:
  /// An XDG base directory: the variable when it holds an absolute path (a
  /// relative one is to be ignored), else `in_home` under HOME.
  std::optional<std::string> base_directory(const char* variable, const char* in_home) const {
    std::optional<std::string> set = environment_.get(variable);
    if (set && set->starts_with('/')) {
      return set;
    }
    std::optional<std::string> home = environment_.get("HOME");
    if (!home || !home->starts_with('/')) {
      return std::nullopt;
    }
    return (*home == "/" ? "" : *home) + in_home;
  }

  std::optional<std::string> cache_directory() const {
    std::optional<std::string> cache = base_directory("XDG_CACHE_HOME", "/.cache");
    if (!cache) {
      return std::nullopt;
    }
    return *cache + PROGRAM_DIRECTORY;
  }

  const Environment& environment_;
};

}  // namespace

std::unique_ptr<DefaultPlaces> make_default_places(const Environment& environment) {
  return std::make_unique<PosixDefaultPlaces>(environment);
}

}  // namespace quiplet
