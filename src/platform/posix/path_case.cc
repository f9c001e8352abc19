#include "platform/posix/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"

namespace quiplet {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

bool exists_as_written(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

enum class Match { none, one, several };

struct EntryMatch {
  Match match = Match::none;
  std::string name;
};

/// The entry of `directory` that matches `name` without regard to case: an
/// exact match (which may have appeared since it was looked for), else the
/// only case-insensitive one.
EntryMatch find_entry_ignoring_case(const std::string& directory, std::string_view name) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) {
    return {};
  }
  EntryMatch found;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (candidate == name) {
      return {Match::one, std::string(candidate)};
    }
    if (equal_ignoring_case(candidate, name)) {
      if (found.match != Match::none) {
        found.match = Match::several;
      } else {
        found = {Match::one, std::string(candidate)};
      }
    }
  }
  return found;
}

}  // namespace

std::optional<std::string> match_path_case(const std::string& posix_path) {
  std::string resolved = posix_path.starts_with('/') ? "/" : "";
  // Nearly always the path exists as written: one look at the whole of it
  // then stands for a look at each of its components.
  const bool whole_exists = exists_as_written(posix_path);
  // While every component so far is kept as written, the last one is the
  // whole path, already known to be missing when it is reached.
  bool as_written = true;
  bool searching = !whole_exists;
  size_t start = 0;
  while (start <= posix_path.size()) {
    size_t end = posix_path.find('/', start);
    if (end == std::string::npos) {
      end = posix_path.size();
    }
    std::string component = posix_path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) {
      continue;
    }
    if (!resolved.empty() && !resolved.ends_with('/')) {
      resolved += '/';
    }
    const bool last =
        start > posix_path.size() || posix_path.find_first_not_of('/', start) == std::string::npos;
    if (whole_exists) {
      // Kept as written.
    } else if (!searching) {
      component = lower_ascii(component);
    } else if (component != "." && component != ".." &&
               ((last && as_written) || !exists_as_written(resolved + component))) {
      as_written = false;
      EntryMatch found = find_entry_ignoring_case(resolved, component);
      if (found.match == Match::several) {
        return std::nullopt;
      }
      if (found.match == Match::one) {
        component = found.name;
      } else {
        // Nothing below a missing component can exist: stop looking.
        searching = false;
        component = lower_ascii(component);
      }
    }
    resolved += component;
  }
  if (posix_path.ends_with('/') && !resolved.ends_with('/')) {
    resolved += '/';
  }
  return resolved;
}

std::optional<std::string> resolve_dos_path(std::string_view dos_path) {
  if (dos_path.empty()) {
    return std::nullopt;
  }
  return match_path_case(to_posix_path(dos_path));
}

}  // namespace quiplet
