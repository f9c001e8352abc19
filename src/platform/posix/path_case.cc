#include "platform/posix/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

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

/// The names between the slashes of `path`; empty ones are dropped, as the
/// system passes over the slashes that make them.
std::vector<std::string> components_of(const std::string& path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    if (end > start) {
      components.push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return components;
}

/// `components` as a path, absolute and ending in "/" as `path` does.
std::string joined(const std::string& path, const std::vector<std::string>& components) {
  std::string result = path.starts_with('/') ? "/" : "";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) {
      result += '/';
    }
    result += components[i];
  }
  if (path.ends_with('/') && !result.ends_with('/')) {
    result += '/';
  }
  return result;
}

/// Gives each component of a path missing as written the name of the one
/// entry of its directory that matches it; from the first component that
/// none matches on, the rest are lowered. False when several entries match
/// a component and none as written. `directory` is where the first
/// component is looked for: "/" or, in the current directory, "".
bool match_components(std::string directory, std::vector<std::string>& components) {
  // While every component so far is kept as written, the last one is the
  // whole path, already known to be missing when it is reached.
  bool as_written = true;
  for (size_t i = 0; i < components.size(); ++i) {
    std::string& component = components[i];
    const bool last = i + 1 == components.size();
    if (component != "." && component != ".." &&
        ((last && as_written) || !exists_as_written(directory + component))) {
      as_written = false;
      EntryMatch found = find_entry_ignoring_case(directory, component);
      if (found.match == Match::several) {
        return false;
      }
      if (found.match == Match::none) {
        // Nothing below a missing component can exist: stop looking.
        for (size_t rest = i; rest < components.size(); ++rest) {
          components[rest] = lower_ascii(components[rest]);
        }
        return true;
      }
      component = found.name;
    }
    directory += component + "/";
  }
  return true;
}

}  // namespace

std::optional<std::string> match_path_case(const std::string& posix_path) {
  std::vector<std::string> components = components_of(posix_path);
  // Nearly always the path exists as written: one look at the whole of it
  // then stands for a look at each of its components.
  if (!exists_as_written(posix_path) &&
      !match_components(posix_path.starts_with('/') ? "/" : "", components)) {
    return std::nullopt;
  }
  return joined(posix_path, components);
}

std::optional<std::string> resolve_dos_path(std::string_view dos_path) {
  if (dos_path.empty()) {
    return std::nullopt;
  }
  return match_path_case(to_posix_path(dos_path));
}

}  // namespace quiplet
