// The default places of an in-memory machine: a user with a home, a program
// installed under /usr, the current directory that of a MemoryFileSystem.
#pragma once

#include <optional>
#include <string>

#include "platform/default_places.h"
#include "testing/platform/memory_file_system.h"

namespace quiplet {

class MemoryDefaultPlaces : public DefaultPlaces {
 public:
  explicit MemoryDefaultPlaces(const MemoryFileSystem& files) : files_(files) {}

  bool working_directory_holds(const std::string& name) override { return files_.has_name(name); }
  bool holds(const std::string& path) override { return files_.has_name(path); }
  std::optional<std::string> user_tagline_path() override { return user_tagline; }
  std::optional<std::string> installed_tagline_path() override { return installed_tagline; }
  std::optional<std::string> user_cache_path() override { return user_cache; }
  bool prepare_user_cache() override {
    ++cache_requests;
    return user_cache.has_value() && user_cache_usable;
  }

  /// Nothing stands for a place the system cannot name (no home, say).
  std::optional<std::string> user_tagline = "/home/ann/.local/share/quiplet/TAGLINES.TXT";
  std::optional<std::string> installed_tagline = "/usr/share/quiplet/TAGLINES.TXT";
  std::optional<std::string> user_cache = "/home/ann/.cache/quiplet/quiplet.cfg";
  /// False stands for a cache directory that cannot be made or is not the
  /// user's alone.
  bool user_cache_usable = true;
  /// How often the cache directory was prepared (and so made).
  int cache_requests = 0;

 private:
  const MemoryFileSystem& files_;
};

}  // namespace quiplet
