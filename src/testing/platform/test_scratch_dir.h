// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace quiplet {

class ScratchDir {
 public:
  /// Made under the system's temporary directory with a random name; a
  /// name already taken is passed over, so two tests never share one.
  ScratchDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    for (int attempt = 0; attempt < 100 && !error; ++attempt) {
      std::filesystem::path name = base / ("quiplet-" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(name, error)) {
        path_ = name.string();
        return;
      }
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) {
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  /// The absolute path of `name` inside the directory.
  std::string at(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void make_dir(const std::string& name) const { std::filesystem::create_directories(at(name)); }
  /// The names in `dir` (relative to this directory), sorted.
  std::vector<std::string> list(const std::string& dir = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(at(dir))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

/// Works in another directory until destroyed.
class ChangedDirectory {
 public:
  explicit ChangedDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ChangedDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ChangedDirectory(const ChangedDirectory&) = delete;
  ChangedDirectory& operator=(const ChangedDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

/// The path with every "/" written as a backslash, as a DOS user would.
inline std::string with_backslashes(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace quiplet
