// The places of a program installed on a POSIX system: the user's files
// where the XDG base directories put them, the sample in the installation's
// share directory beside its bin directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/default_places.h"
#include "platform/posix/path_case.h"

namespace quiplet {
namespace {

constexpr const char* PROGRAM_DIRECTORY = "/quiplet";
constexpr const char* TAGLINE_NAME = "/TAGLINES.TXT";
constexpr const char* CACHE_NAME = "/quiplet.cfg";

/// The path as FileSystem reads it, which takes a backslash for a
/// separator: a real name holding one cannot be handed over.
std::optional<std::string> as_file_system_path(const std::string& path) {
  if (path.find('\\') != std::string::npos) {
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

/// Makes the directory and those missing above it, for this user alone.
/// A directory is made only inside one that belongs to this user, so that
/// a run as root with another user's HOME leaves nothing of root's there.
bool make_directories(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode);
  }
  const std::string parent = parent_of(path);
  if (parent == path || !make_directories(parent)) {
    return false;
  }
  if (stat(parent.c_str(), &info) != 0 || info.st_uid != geteuid()) {
    return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

class PosixDefaultPlaces : public DefaultPlaces {
 public:
  explicit PosixDefaultPlaces(const Environment& environment) : environment_(environment) {}

  bool working_directory_holds(const std::string& name) override {
    // Several names differing only in case are something there too.
    std::optional<std::string> path = resolve_dos_path(name);
    struct stat info;
    return !path || lstat(path->c_str(), &info) == 0;
  }

  std::optional<std::string> user_tagline_path() override {
    std::optional<std::string> data = base_directory("XDG_DATA_HOME", "/.local/share");
    if (!data) {
      return std::nullopt;
    }
    return as_file_system_path(*data + PROGRAM_DIRECTORY + TAGLINE_NAME);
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
    // <prefix>/bin/quiplet: the sample is <prefix>/share/quiplet/TAGLINES.TXT.
    const std::string bin = parent_of(std::string(buffer, static_cast<size_t>(length)));
    std::string prefix = parent_of(bin);
    if (prefix == "/") {
      prefix.clear();
    }
    return as_file_system_path(prefix + "/share" + PROGRAM_DIRECTORY + TAGLINE_NAME);
  }

  std::optional<std::string> user_cache_path() override {
    std::optional<std::string> cache = base_directory("XDG_CACHE_HOME", "/.cache");
    if (!cache) {
      return std::nullopt;
    }
    const std::string directory = *cache + PROGRAM_DIRECTORY;
    if (!make_directories(directory) || !is_private_directory(directory)) {
      return std::nullopt;
    }
    return as_file_system_path(directory + CACHE_NAME);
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

  const Environment& environment_;
};

}  // namespace

std::unique_ptr<DefaultPlaces> make_default_places(const Environment& environment) {
  return std::make_unique<PosixDefaultPlaces>(environment);
}

}  // namespace quiplet
